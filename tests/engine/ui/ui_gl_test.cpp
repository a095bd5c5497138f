// The user interface drawn offscreen: widgets land where the layout says, on top of the 3-D
// scene, and the showcase scene renders every widget.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Content.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "tests/ModuleSetup.h"
#include "tests/engine/render/OffscreenRender.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered =
    RegisterBeforeTests([] { Engine::RegisterUiModule(); });

using namespace Engine;

using Testing::Near;
using Testing::ScreenPixel;

namespace {

GameObject* Widget(Scene& s, GameObject* parent, const char* name, Vector2 position, Vector2 size) {
    auto* o = GameObject::CreateDormant(name, s, parent, true);
    auto* rt = static_cast<RectTransform*>(o->transform());
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return o;
}

}  // namespace

TEST(UiFrame, WidgetsDrawOverTheSceneAtTheirScreenRectangles) {
    // Half the reference size: everything is drawn at half scale.
    Testing::OffscreenRenderer renderer(360, 640);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* cam = GameObject::Create("Camera", &s)->AddComponent<Camera>();
    cam->backgroundColor = Color::FromHex("#F4EDE4");
    auto* canvas = Widget(s, nullptr, "Canvas", {0, 0}, {0, 0});
    canvas->AddComponent<Canvas>();
    auto* panel = Widget(s, canvas, "Panel", {100, 200}, {200, 100});
    panel->AddComponent<UI::Image>()->color = Color::FromHex("#4C6FFF");
    auto* label = Widget(s, panel, "Label", {0, 0}, {200, 100});
    auto* text = label->AddComponent<UI::Text>();
    text->text = "IIII";
    text->fontSize = 60;
    text->bold = true;
    text->color = Color::FromHex("#FFFFFF");
    text->alignment = UI::TextAnchor::MiddleCenter;
    rt.Activate(*canvas);
    rt.Tick(1 / 60.0f);
    Image frame = renderer.Render();
    Testing::SaveIfAsked(frame, "ui_widgets");

    const Color32 blue{0x4C, 0x6F, 0xFF, 255}, wall{0xF4, 0xED, 0xE4, 255};
    EXPECT_TRUE(Near(ScreenPixel(frame, 52, 102), blue)) << "panel's bottom-left corner at (50, 100)";
    EXPECT_TRUE(Near(ScreenPixel(frame, 148, 148), blue)) << "and its top-right at (150, 150)";
    EXPECT_TRUE(Near(ScreenPixel(frame, 48, 98), wall));
    EXPECT_TRUE(Near(ScreenPixel(frame, 152, 152), wall));
    // The label's strokes are white inside the panel.
    int white = 0;
    for (int x = 50; x < 150; ++x)
        white += Near(ScreenPixel(frame, x, 125), {255, 255, 255, 255}, 30) ? 1 : 0;
    EXPECT_GE(white, 8) << "four bold strokes cross the middle row";
}

// Small sprites are drawn from one atlas: many of them (and plain colour) share a draw, and each
// still shows its own texels, clamped at its edges as its own texture would be, whatever lies
// beside it in the atlas. A texture too large for the atlas, one with point sampling and
// coordinates outside the texture are drawn from their own textures.
TEST(UiFrame, SmallSpritesShareADrawAndLookAsFromTheirOwnTextures) {
    Testing::OffscreenRenderer renderer(720, 1280);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    GameObject::Create("Camera", &s)->AddComponent<Camera>()->backgroundColor = Color::FromHex("#000000");
    auto* canvas = Widget(s, nullptr, "Canvas", {0, 0}, {0, 0});
    canvas->AddComponent<Canvas>();
    // 2 x 2 textures with four colours each (red, green; blue, white from the bottom-left), in
    // turns with plain colour panels.
    auto checker = [](int width, int height) {
        auto t = std::make_shared<Texture2D>(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                bool right = x >= width / 2, top = y >= height / 2;
                t->SetPixel32(x, y,
                              top ? (right ? Color32{255, 255, 255, 255} : Color32{0, 0, 255, 255})
                                  : (right ? Color32{0, 255, 0, 255} : Color32{255, 0, 0, 255}));
            }
        t->Apply();
        return t;
    };
    std::vector<std::shared_ptr<Texture2D>> keep;
    auto add = [&](Vector2 at, std::shared_ptr<Texture2D> tex, Rect uv = {0, 0, 1, 1}) {
        auto* raw = Widget(s, canvas, "Sprite", at, {100, 100})->AddComponent<UI::RawImage>();
        raw->texture = tex;
        raw->uvRect = uv;
        keep.push_back(tex);
    };
    for (int i = 0; i < 6; ++i) {
        add({20.0f + 115 * float(i), 20}, checker(2, 2));
        Widget(s, canvas, "Panel", {20.0f + 115 * float(i), 140}, {100, 20})
            ->AddComponent<UI::Image>()
            ->color = Color::FromHex("#FFFF00");
    }
    rt.Activate(*canvas);
    rt.Tick(1 / 60.0f);
    Image frame = renderer.Render();
    EXPECT_EQ(renderer.backend().LastRenderStats().drawCalls, 1);
    const Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    for (int i = 0; i < 6; ++i) {
        const int x = 20 + 115 * i;
        // The corners show their texels alone (clamped), the middle a blend of all four.
        EXPECT_EQ(ScreenPixel(frame, x, 20), red) << i;
        EXPECT_EQ(ScreenPixel(frame, x + 99, 20), green) << i;
        EXPECT_EQ(ScreenPixel(frame, x, 119), blue) << i;
        EXPECT_EQ(ScreenPixel(frame, x + 99, 119), white) << i;
        EXPECT_TRUE(Near(ScreenPixel(frame, x + 50, 70), {128, 128, 128, 255}, 4)) << i;
        EXPECT_EQ(ScreenPixel(frame, x + 50, 150), (Color32{255, 255, 0, 255})) << i;
    }

    // Each of these takes a draw of its own.
    add({20, 300}, checker(300, 300));  // too large for the atlas
    auto point = checker(2, 2);
    point->filterMode = FilterMode::Point;
    add({135, 300}, point);
    add({250, 300}, checker(2, 2), {-1, -1, 3, 3});  // the middle third shows the texture
    rt.Activate(*canvas);
    rt.Tick(1 / 60.0f);
    frame = renderer.Render();
    EXPECT_EQ(renderer.backend().LastRenderStats().drawCalls, 4);
    EXPECT_EQ(ScreenPixel(frame, 20, 300), red);
    EXPECT_EQ(ScreenPixel(frame, 119, 399), white);
    EXPECT_EQ(ScreenPixel(frame, 135 + 49, 349), red) << "point sampling: no blend";
    EXPECT_EQ(ScreenPixel(frame, 135 + 50, 350), white);
    EXPECT_EQ(ScreenPixel(frame, 250, 300), red) << "outside the texture: its edge, clamped";
    EXPECT_EQ(ScreenPixel(frame, 349, 399), white);
}

// The sprite atlas is only as tall as its sprites need: sprites that fill more rows than it has
// yet still share one draw once it has grown, and look as from their own textures, whether the
// growth comes with the warm-up (the first frame then uploads nothing) or after a frame that
// found no room (that frame draws the rest from their own textures).
TEST(UiFrame, SpritesBeyondTheAtlasFirstRowsShareADrawOnceItGrows) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    GameObject::Create("Camera", &s)->AddComponent<Camera>()->backgroundColor = Color::FromHex("#000000");
    auto* canvas = Widget(s, nullptr, "Canvas", {0, 0}, {0, 0});
    canvas->AddComponent<Canvas>();
    // Twelve 150 x 130 sprites, six to a shelf of the atlas's 1024 texels: two shelves of 132 rows,
    // more than the first rows of the atlas. Each has a white top row and a black right column.
    std::vector<std::shared_ptr<Texture2D>> keep;
    auto colour = [](int i) {
        return Color32{std::uint8_t(40 + 17 * i), std::uint8_t(250 - 19 * i), std::uint8_t(i % 2 ? 200 : 30),
                       255};
    };
    const Color32 white{255, 255, 255, 255}, black{0, 0, 0, 255};
    for (int i = 0; i < 12; ++i) {
        auto t = std::make_shared<Texture2D>(150, 130);
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 150; ++x)
                t->SetPixel32(x, y, y == 129 ? white : x == 149 ? black : colour(i));
        t->Apply();
        keep.push_back(t);
        Widget(s, canvas, "Sprite", {20.0f + 170 * float(i % 4), 20.0f + 150 * float(i / 4)}, {150, 130})
            ->AddComponent<UI::RawImage>()
            ->texture = t;
    }
    rt.Activate(*canvas);
    rt.Tick(1 / 60.0f);
    auto expectSprites = [&](const Image& frame, const char* when) {
        for (int i = 0; i < 12; ++i) {
            const int x = 20 + 170 * (i % 4), y = 20 + 150 * (i / 4);
            EXPECT_EQ(ScreenPixel(frame, x, y), colour(i)) << when << ", sprite " << i;
            EXPECT_EQ(ScreenPixel(frame, x + 75, y + 65), colour(i)) << when << ", sprite " << i;
            EXPECT_EQ(ScreenPixel(frame, x + 75, y + 129), white) << when << ", sprite " << i;
            EXPECT_EQ(ScreenPixel(frame, x + 149, y + 65), black) << when << ", sprite " << i;
            EXPECT_EQ(ScreenPixel(frame, x + 75, y + 131), (Color32{0, 0, 0, 255}))
                << when << ", above " << i;
        }
    };

    Image plain = Testing::RenderOffscreen(720, 1280);
    expectSprites(plain, "a device of its own");
    {
        Testing::OffscreenRenderer renderer(720, 1280);
        renderer.backend().PrepareScenes(rt);
        Image first = renderer.Render();
        EXPECT_EQ(renderer.backend().LastRenderStats().textureBytesUploaded, 0) << "placed at the warm-up";
        EXPECT_EQ(renderer.backend().LastRenderStats().drawCalls, 1) << "all from the grown atlas";
        EXPECT_EQ(first.rgba, plain.rgba);
    }
    {
        Testing::OffscreenRenderer renderer(720, 1280);
        Image first = renderer.Render();
        EXPECT_GT(renderer.backend().LastRenderStats().drawCalls, 1) << "no room for all in the first rows";
        expectSprites(first, "the first frame");
        Image second = renderer.Render();
        EXPECT_EQ(renderer.backend().LastRenderStats().drawCalls, 1) << "the grown atlas holds them all";
        EXPECT_EQ(second.rgba, first.rgba);
    }
}

// A scene that goes away leaves its sprites' places in the atlas taken until the atlas starts
// again. When the next scene's sprites find no room beside them but would fill the atlas alone,
// the warm-up starts it again at the height it has instead of doubling it; sprites that need more
// rows than it has still make it grow.
TEST(UiFrame, TheNextScenesSpritesTakeTheRoomOfTheOnesThatWentAway) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    GameObject::Create("Camera", &s)->AddComponent<Camera>()->backgroundColor = Color::FromHex("#000000");
    auto* canvas = Widget(s, nullptr, "Canvas", {0, 0}, {0, 0});
    canvas->AddComponent<Canvas>();
    auto colour = [](int i) {
        return Color32{std::uint8_t(30 + 11 * i), std::uint8_t(240 - 13 * i), std::uint8_t(i % 2 ? 190 : 40),
                       255};
    };
    // Sprites of 150 x 126 texels take 152 x 128 with their borders: six to a shelf of the atlas's
    // 1024 texels, two shelves to its first 256 rows.
    std::vector<std::shared_ptr<Texture2D>> keep;
    std::vector<GameObject*> shown;
    auto show = [&](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            auto t = std::make_shared<Texture2D>(150, 126);
            for (int y = 0; y < 126; ++y)
                for (int x = 0; x < 150; ++x) t->SetPixel32(x, y, colour(i));
            t->Apply();
            keep.push_back(t);
            const int k = i - first;
            GameObject* o = Widget(s, canvas, "Sprite",
                                   {10.0f + 170 * float(k % 4), 10.0f + 140 * float(k / 4)}, {150, 126});
            o->AddComponent<UI::RawImage>()->texture = t;
            rt.Activate(*o);
            shown.push_back(o);
        }
    };
    auto hideAll = [&] {
        for (GameObject* o : shown) Destroy(o);
        shown.clear();
        keep.clear();
    };
    const long long firstRows = 1024LL * 256 * 4;

    Testing::OffscreenRenderer renderer(720, 1280);
    rt.Activate(*canvas);
    show(0, 12);
    rt.Tick(1 / 60.0f);
    // Held besides the atlas: the white texel's texture, and the glyph atlases of other tests.
    renderer.backend().PrepareScenes(rt);
    const long long held = renderer.backend().TextureBytesHeld();
    EXPECT_GE(held, 4 + firstRows) << "twelve sprites fill the first rows";
    renderer.Render();
    EXPECT_EQ(renderer.backend().LastRenderStats().drawCalls, 1);

    hideAll();
    show(12, 6);
    rt.Tick(1 / 60.0f);
    renderer.backend().PrepareScenes(rt);
    EXPECT_EQ(renderer.backend().TextureBytesHeld(), held) << "the atlas started again at its height";
    const Image frame = renderer.Render();
    EXPECT_EQ(renderer.backend().LastRenderStats().textureBytesUploaded, 0) << "placed at the warm-up";
    EXPECT_EQ(renderer.backend().LastRenderStats().drawCalls, 1) << "all from the atlas";
    for (int k = 0; k < 6; ++k) {
        const int x = 10 + 170 * (k % 4), y = 10 + 140 * (k / 4);
        EXPECT_EQ(ScreenPixel(frame, x + 75, y + 63), colour(12 + k)) << "sprite " << k;
        EXPECT_EQ(ScreenPixel(frame, x + 149, y + 125), colour(12 + k)) << "sprite " << k;
    }

    hideAll();
    show(18, 18);  // three shelves: more than the first rows hold
    rt.Tick(1 / 60.0f);
    renderer.backend().PrepareScenes(rt);
    EXPECT_EQ(renderer.backend().TextureBytesHeld(), held + firstRows) << "grown";
    renderer.Render();
    EXPECT_EQ(renderer.backend().LastRenderStats().drawCalls, 1);
}

// The user interface of a scene readied between frames (Backend::PrepareScenes) is on the GPU
// before its first frame wherever that frame draws it from: small sprites and plain colour in the
// sprite atlas, a large texture in its own; the frame then only draws, and looks as without the
// warm-up.
TEST(UiFrame, PreparedScenesDrawTheirFirstFrameWithoutUploads) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    GameObject::Create("Camera", &s)->AddComponent<Camera>()->backgroundColor = Color::FromHex("#000000");
    auto* canvas = Widget(s, nullptr, "Canvas", {0, 0}, {0, 0});
    canvas->AddComponent<Canvas>();
    auto sprite = [](int side, Color32 c) {
        auto t = std::make_shared<Texture2D>(side, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) t->SetPixel32(x, y, c);
        t->Apply();
        return t;
    };
    const struct {
        Vector2 at;
        int side;
        Color32 color;
    } sprites[] = {{{20, 20}, 4, {255, 0, 0, 255}},
                   {{140, 20}, 16, {0, 255, 0, 255}},
                   {{260, 20}, 300, {0, 0, 255, 255}}};
    std::vector<std::shared_ptr<Texture2D>> keep;
    for (const auto& sp : sprites) {
        keep.push_back(sprite(sp.side, sp.color));
        Widget(s, canvas, "Sprite", sp.at, {100, 100})->AddComponent<UI::RawImage>()->texture = keep.back();
    }
    Widget(s, canvas, "Panel", {20, 140}, {100, 20})->AddComponent<UI::Image>()->color =
        Color::FromHex("#FFFF00");
    rt.Activate(*canvas);
    rt.Tick(1 / 60.0f);

    Image plain = Testing::RenderOffscreen(720, 1280);  // a device of its own, without the warm-up

    Testing::OffscreenRenderer renderer(720, 1280);
    EXPECT_GT(renderer.backend().PrepareScenes(rt).textureBytesUploaded, 300 * 300 * 4);
    Image first = renderer.Render();
    EXPECT_EQ(renderer.backend().LastRenderStats().textureBytesUploaded, 0) << "the frame only draws";
    EXPECT_EQ(first.rgba, plain.rgba) << "and shows what it shows without the warm-up";
    for (const auto& sp : sprites)
        EXPECT_EQ(ScreenPixel(first, int(sp.at.x) + 50, int(sp.at.y) + 50), sp.color);
    EXPECT_EQ(ScreenPixel(first, 70, 150), (Color32{255, 255, 0, 255}));
}

TEST(UiFrame, TextLooksTheSameOnASecondDeviceAfterTheFirstDroppedTheAtlasPixels) {
    // Atlases live on the GPU alone once uploaded; a new context must get them rasterised again.
    auto frame = [](const char* name) {
        Testing::OffscreenRenderer renderer(200, 100);
        Runtime rt;
        Scene& s = rt.CreateScene("S");
        GameObject::Create("Camera", &s)->AddComponent<Camera>()->backgroundColor = Color::FromHex("#F4EDE4");
        auto* canvas = Widget(s, nullptr, "Canvas", {0, 0}, {0, 0});
        canvas->AddComponent<Canvas>()->scaleMode = CanvasScaleMode::ConstantPixelSize;
        auto* text = Widget(s, canvas, "Label", {0, 0}, {200, 100})->AddComponent<UI::Text>();
        text->text = "Ag 42";
        text->fontSize = 47;  // an atlas of its own in this program
        text->alignment = UI::TextAnchor::MiddleCenter;
        rt.Activate(*canvas);
        rt.Tick(1 / 60.0f);
        Image img = renderer.Render();
        Testing::SaveIfAsked(img, name);
        const UI::FontAtlas* atlas = UI::FontAtlas::Get(UI::FontFace::Regular, 47);
        EXPECT_FALSE(atlas->texture()->hasCpuCopy()) << name << ": the atlas is on the GPU only";
        EXPECT_EQ(atlas->texture()->format(), TextureFormat::Alpha8);
        return img;
    };
    const Image first = frame("text_first_device");
    const Image second = frame("text_second_device");
    ASSERT_EQ(first.rgba.size(), second.rgba.size());
    EXPECT_EQ(first.rgba, second.rgba);
    EXPECT_GT(Testing::CountPixelsNear(first, {0x2E, 0x2A, 0x3A, 255}, 40), 100) << "dark glyphs are drawn";
}

TEST(Showcase, LoadsAndShowsItsWidgetsAndScene) {
    Testing::OffscreenRenderer renderer(720, 1280);
    Runtime rt;
    Content::Install(rt);
    rt.LoadScene("Showcase", LoadSceneMode::Single);
    rt.Tick(1 / 60.0f);
    rt.Tick(1 / 60.0f);
    Image frame = renderer.Render();
    Testing::SaveIfAsked(frame, "showcase");

    EXPECT_TRUE(Near(ScreenPixel(frame, 120, 168), {0xFF, 0x7A, 0x59, 255})) << "the work button";
    EXPECT_GT(Testing::CountPixelsNear(frame, {0x3D, 0xBE, 0x8B, 255}, 6), 1000) << "the filled bar";
    EXPECT_GT(Testing::CountPixelsNear(frame, {0xB9, 0xB3, 0xC2, 255}, 6), 1000) << "the disabled button";
    EXPECT_GT(Testing::CountPixelsNear(frame, {0x2E, 0x2A, 0x3A, 255}, 40), 500) << "dark text";
    EXPECT_GT(Testing::CountPixelsNear(frame, {0xF4, 0xED, 0xE4, 255}, 4), 2000) << "the wall behind";
}

// Immediate-mode drawing: calls collected per frame, top-left rectangles, and the overlay on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GuiModule.h"
#include "engine/gui/GuiTexture.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "tests/ModuleSetup.h"
#include "tests/engine/render/OffscreenRender.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered =
    RegisterBeforeTests([] { Engine::RegisterGuiModule(); });

using namespace Engine;

namespace {

// Draws its list of rectangles at every GUI pass.
class Drawer : public Component {
  public:
    // The test owns the texture through this shared pointer, while a recorded draw is matched
    // against the raw pointer, so the Drawer has to outlive the checks that use it.
    std::shared_ptr<Texture2D> texture = std::make_shared<Texture2D>(2, 2);
    std::vector<Rect> rects;
    void OnGUI() override {
        // The tint has three different colour values, so a swapped or dropped channel shows up
        // both in the recorded call and in the rendered pixels.
        for (const Rect& r : rects) GUI::DrawTexture(r, *texture, Color{1, 0.5f, 0, 1});
    }
};

// The scene reference is initialised from the runtime, and members are built in the order they are
// declared, so rt must stay above scene.
struct GuiTest : ::testing::Test {
    Runtime rt;
    Scene& scene = rt.CreateScene("Gui");
};

}  // namespace

TEST_F(GuiTest, TheCallsOfAFrameAreKeptInOrderUntilTheNextFrameBegins) {
    auto* drawer = GameObject::Create("Drawer", &scene)->AddComponent<Drawer>();
    drawer->rects = {{10, 20, 30, 40}, {0, 0, 5, 5}};
    // One tick runs the drawer's OnGUI, which issues one call per rectangle in list order. The two
    // draws checked below therefore come from this single step.
    rt.Tick(1 / 60.0f);
    auto draws = GUI::FrameDraws(rt);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].screenRect, (Rect{10, 20, 30, 40}));
    EXPECT_EQ(draws[1].screenRect, (Rect{0, 0, 5, 5}));
    EXPECT_EQ(draws[0].texture, drawer->texture.get());
    EXPECT_EQ(draws[0].tint, (Color{1, 0.5f, 0, 1}));

    rt.Tick(1 / 60.0f);
    EXPECT_EQ(GUI::FrameDraws(rt).size(), 2u) << "a new frame replaces the last one's calls";

    // A disabled component gets no OnGUI call, yet the new frame still begins and drops the two
    // older calls, which leaves the list empty.
    drawer->SetEnabled(false);
    rt.Tick(1 / 60.0f);
    EXPECT_TRUE(GUI::FrameDraws(rt).empty()) << "nothing draws once nobody calls";
}

TEST_F(GuiTest, CallsBetweenFramesBelongToTheFrameJustStepped) {
    Texture2D tex(1, 1);
    rt.Tick(1 / 60.0f);
    // This call is made outside a tick. It joins the list of the frame that has just run, so it
    // can be read at once, and the next tick clears it.
    GUI::DrawTexture({1, 1, 1, 1}, tex);
    EXPECT_EQ(GUI::FrameDraws(rt).size(), 1u);
    rt.Tick(1 / 60.0f);
    EXPECT_TRUE(GUI::FrameDraws(rt).empty());
}

TEST_F(GuiTest, RectanglesWithoutAPositiveFiniteSizeDrawNothing) {
    Texture2D tex(1, 1);
    // Zero, negative, NaN and infinite sizes are refused, and the last entry shows that a NaN
    // position is refused too. No tick is needed, because calls made directly land in the
    // fixture's runtime.
    for (Rect bad : {Rect{0, 0, 0, 10}, Rect{0, 0, 10, 0}, Rect{0, 0, -4, 10}, Rect{0, 0, 10, -4},
                     Rect{0, 0, NAN, 10}, Rect{0, 0, 10, INFINITY}, Rect{NAN, 0, 10, 10}})
        GUI::DrawTexture(bad, tex);
    EXPECT_TRUE(GUI::FrameDraws(rt).empty());
    // The rectangle spans -50 to -40 on both axes, wholly outside the screen. Its size is valid,
    // so the call is still recorded.
    GUI::DrawTexture({-50, -50, 10, 10}, tex);
    EXPECT_EQ(GUI::FrameDraws(rt).size(), 1u) << "off the screen is fine: it is just not seen";
}

TEST(GuiWithoutAWorld, DrawingIsIgnored) {
    // This test uses no fixture, so no Runtime should exist here. The assertion stops the test if
    // one is still current, since the call below would then prove nothing.
    ASSERT_EQ(Runtime::TryCurrent(), nullptr);
    Texture2D tex(1, 1);
    EXPECT_NO_THROW(GUI::DrawTexture({0, 0, 4, 4}, tex));
}

// The flip is y' = height - y - rectHeight, with x and the size unchanged. For example 100 - 0 -
// 10 = 90, and a rectangle that starts above the top edge gives 50 - (-10) - 20 = 40.
TEST(GuiRects, TopLeftBecomesBottomLeft) {
    struct Case {
        Rect topLeft;
        float height;
        Rect bottomLeft;
    };
    for (Case c :
         {Case{{0, 0, 10, 10}, 100, {0, 90, 10, 10}}, Case{{5, 90, 20, 10}, 100, {5, 0, 20, 10}},
          Case{{324, 604, 72, 72}, 1280, {324, 604, 72, 72}},
          Case{{0, 0, 720, 1280}, 1280, {0, 0, 720, 1280}}, Case{{1, -10, 2, 20}, 50, {1, 40, 2, 20}}}) {
        EXPECT_EQ(GUI::ToBottomLeft(c.topLeft, c.height), c.bottomLeft);
        // Applying the same formula twice gives back the first y: 100 - 90 - 10 = 0. One function
        // therefore serves both directions.
        EXPECT_EQ(GUI::ToBottomLeft(c.bottomLeft, c.height), c.topLeft) << "its own inverse";
    }
}

TEST_F(GuiTest, TheOverlayHoldsUprightQuadsInScreenPixels) {
    auto tex = std::make_shared<Texture2D>(2, 2);
    GUI::DrawTexture({10, 20, 30, 40}, *tex, Color{0, 1, 0, 0.5f});
    {
        // This texture dies at the end of the block while its call is still in the frame's list.
        // Building the overlay must notice that and not follow the dangling texture.
        Texture2D gone(1, 1);
        GUI::DrawTexture({0, 0, 8, 8}, gone);
    }
    DrawList2D list;
    // On a screen 100 pixels high the rectangle's lower edge is at 100 - 20 - 40 = 40 and its
    // upper edge at 80. In x it runs from 10 to 40.
    GUI::BuildOverlay(rt, 200, 100, list);
    ASSERT_EQ(list.vertices().size(), 4u) << "the freed texture is skipped";
    ASSERT_EQ(list.commands().size(), 1u);
    EXPECT_EQ(list.commands()[0].texture, tex.get());
    // Corners bottom-left, top-left, top-right, bottom-right; the top edge is 20 px below the top.
    const Vector2 corners[4] = {{10, 40}, {10, 80}, {40, 80}, {40, 40}};
    // The v coordinate is 1 at the upper corners. The texture's row 0 is its bottom row, so this
    // keeps the picture upright.
    const Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.vertices()[i].position, corners[i]) << i;
        EXPECT_EQ(list.vertices()[i].uv, uvs[i]) << i << ": the texture's top row at the top";
        EXPECT_EQ(list.vertices()[i].color, (Color{0, 1, 0, 0.5f}));
    }
}

TEST_F(GuiTest, GuiTextureCentresItsPictureOnTheAnchor) {
    Screen::Set(720, 1280, 96);
    auto* g = GameObject::Create("Crosshair", &scene)->AddComponent<GuiTexture>();
    g->size = {72, 72};
    // With the anchor left at its default the picture sits in the middle: 720 / 2 - 36 = 324 and
    // 1280 / 2 - 36 = 604.
    EXPECT_EQ(g->ScreenRect(), (Rect{324, 604, 72, 72}));
    g->anchor = {0, 1};
    // The anchor is a fraction of the screen and half the size is taken off: 0 - 36 = -36 and 1280
    // - 36 = 1244. The picture may hang over the edge, because it is not clamped.
    EXPECT_EQ(g->ScreenRect(), (Rect{-36, 1244, 72, 72}));
    rt.Tick(1 / 60.0f);
    EXPECT_TRUE(GUI::FrameDraws(rt).empty()) << "no texture, nothing drawn";
    g->texture = std::make_shared<Texture2D>(4, 4);
    rt.Tick(1 / 60.0f);
    EXPECT_EQ(GUI::FrameDraws(rt).size(), 1u);
}

TEST_F(GuiTest, PicturesLandAtTheTopLeftOnTopOfTheScene) {
    Testing::OffscreenRenderer renderer(64, 48);
    // A scene that fills the screen with an opaque quad right in front of the camera.
    auto* camObj = GameObject::Create("Camera", &scene);
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographic = true;
    cam->backgroundColor = Color::FromHex("#000000");
    camObj->transform()->localPosition = {0, 0, 5};
    auto* wall = GameObject::Create("Wall", &scene)->AddComponent<MeshRenderer>();
    wall->primitive = PrimitiveType::Quad;
    auto mat = std::make_shared<Material>("Unlit");
    mat->SetColor("_Color0", Color{0, 0, 1, 1});
    wall->SetMaterial(mat);
    wall->transform()->localScale = {100, 100, 1};

    // Bottom row red, top row green: an upright picture shows green on top.
    auto* drawer = GameObject::Create("Drawer", &scene)->AddComponent<Drawer>();
    // Point sampling keeps the two rows as hard bands. Blending between texels would mix red and
    // green around the middle and spoil the exact pixel comparisons.
    drawer->texture->filterMode = FilterMode::Point;
    for (int x = 0; x < 2; ++x) {
        drawer->texture->SetPixel(x, 0, Color{1, 0, 0, 1});
        drawer->texture->SetPixel(x, 1, Color{0, 1, 0, 1});
    }
    drawer->texture->Apply();
    // The rectangle covers x 4 to 16 and y 4 to 12 from the top, so the two rows meet at y 8. The
    // probes at y 5 and y 10 lie on either side of that line.
    drawer->rects = {{4, 4, 12, 8}};

    // The tick has to come before the render, because it runs OnGUI and so fills the list of calls
    // that the overlay is made from.
    rt.Tick(1 / 60.0f);
    Image frame = renderer.Render();
    Testing::SaveIfAsked(frame, "gui_top_left");
    // The drawer tints with (1, 0.5, 0).
    EXPECT_EQ(Testing::PixelAt(frame, 8, 5), (Color32{0, 128, 0, 255})) << "the upper half shows the top row";
    // The tint multiplies the texel: red 1 x 1 stays 255, while the green row gives 1 x 0.5, which
    // rounds to 128.
    EXPECT_EQ(Testing::PixelAt(frame, 8, 10), (Color32{255, 0, 0, 255})) << "the lower half the bottom row";
    EXPECT_EQ(Testing::PixelAt(frame, 8, 40), (Color32{0, 0, 255, 255}))
        << "the bottom of the screen is the scene";
    // x 20 is past the right edge at 16, so the wall's blue shows although the row itself crosses
    // the picture.
    EXPECT_EQ(Testing::PixelAt(frame, 20, 5), (Color32{0, 0, 255, 255}));
}

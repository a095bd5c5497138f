// Frames drawn offscreen and read back: what each built-in shader shows, depth, and textures.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Texture2D.h"
#include "tests/ModuleSetup.h"
#include "tests/engine/render/OffscreenRender.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered =
    RegisterBeforeTests([] { Engine::RegisterRenderModule(); });

using namespace Engine;
using Engine::Testing::Near;
using Engine::Testing::ScreenPixel;

namespace {

// An orthographic camera whose view spans -1..1 on a square screen, looking down -Z.
Camera* AddCamera(Scene& s, const char* background = "#000000") {
    auto* o = GameObject::Create("Camera", &s);
    o->transform()->localPosition = {0, 0, 5};
    auto* cam = o->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 1;
    cam->backgroundColor = Color::FromHex(background);
    return cam;
}

MeshRenderer* AddQuad(Scene& s, std::shared_ptr<Material> m, Vector3 pos, Vector3 scale) {
    auto* o = GameObject::Create("Quad", &s);
    o->transform()->localPosition = pos;
    o->transform()->localScale = scale;
    auto* r = o->AddComponent<MeshRenderer>();
    r->primitive = PrimitiveType::Quad;
    r->SetMaterial(std::move(m));
    return r;
}

std::shared_ptr<Material> Unlit(const char* hex) {
    auto m = std::make_shared<Material>("Unlit");
    m->SetColor("_Color0", Color::FromHex(hex));
    return m;
}

}  // namespace

TEST(RenderFrame, BarShaderFillsUpToItsLevelPerRendererInstance) {
    Testing::OffscreenRenderer renderer(100, 100);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    AddCamera(s);
    auto shared = std::make_shared<Material>("Bar");
    shared->SetColor("_Color0", Color::FromHex("#E8505B"));
    shared->SetColor("_Color1", Color::FromHex("#FFFFFF"));
    shared->SetFloat("_Level", 0.2f);
    // Two full-width bars: the top one gets its own level, the bottom keeps the shared one.
    auto* top = AddQuad(s, shared, {0, 0.5f, 0}, {2, 1, 1});
    AddQuad(s, shared, {0, -0.5f, 0}, {2, 1, 1});
    top->material()->SetFloat("_Level", 0.6f);
    rt.Tick(1 / 60.0f);
    Image frame = renderer.Render();
    Testing::SaveIfAsked(frame, "bar_levels");

    const Color32 fill{0xE8, 0x50, 0x5B, 255}, back{255, 255, 255, 255};
    EXPECT_TRUE(Near(ScreenPixel(frame, 55, 75), fill)) << "top bar is filled to 60 %";
    EXPECT_TRUE(Near(ScreenPixel(frame, 65, 75), back));
    EXPECT_TRUE(Near(ScreenPixel(frame, 15, 25), fill)) << "bottom bar keeps the shared 20 %";
    EXPECT_TRUE(Near(ScreenPixel(frame, 25, 25), back));
}

TEST(RenderFrame, NearerOpaqueGeometryHidesFartherWhateverTheOrder) {
    Testing::OffscreenRenderer renderer(64, 64);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    AddCamera(s);
    AddQuad(s, Unlit("#00FF00"), {0, 0, 1}, {1, 1, 1});   // near, created first
    AddQuad(s, Unlit("#FF0000"), {0, 0, -1}, {2, 2, 1});  // far and bigger
    rt.Tick(1 / 60.0f);
    Image frame = renderer.Render();
    EXPECT_TRUE(Near(ScreenPixel(frame, 32, 32), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(ScreenPixel(frame, 4, 4), {255, 0, 0, 255}));
}

TEST(RenderFrame, TransparentMaterialBlendsOverWhatIsBehind) {
    Testing::OffscreenRenderer renderer(32, 32);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    AddCamera(s, "#000000");
    auto glass = Unlit("#FFFFFF80");
    glass->transparent = true;
    AddQuad(s, glass, {0, 0, 0}, {2, 2, 1});
    rt.Tick(1 / 60.0f);
    Image frame = renderer.Render();
    Color32 p = ScreenPixel(frame, 16, 16);
    EXPECT_NEAR(p.r, 128, 3);
    EXPECT_EQ(p.a, 255) << "the frame stays opaque";
}

TEST(RenderFrame, UnlitTextureShowsItsPixelsAndFollowsApply) {
    Testing::OffscreenRenderer renderer(32, 32);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    AddCamera(s);
    auto tex = std::make_shared<Texture2D>(2, 2);
    tex->filterMode = FilterMode::Point;
    tex->SetPixel32(0, 0, {255, 0, 0, 255});  // bottom-left red
    tex->SetPixel32(1, 1, {0, 0, 255, 255});  // top-right blue
    tex->SetPixel32(1, 0, {255, 255, 255, 255});
    tex->SetPixel32(0, 1, {255, 255, 255, 255});
    tex->Apply();
    auto m = Unlit("#FFFFFF");
    m->SetTexture("_MainTex", tex);
    AddQuad(s, m, {0, 0, 0}, {2, 2, 1});
    rt.Tick(1 / 60.0f);
    Image frame = renderer.Render();
    EXPECT_TRUE(Near(ScreenPixel(frame, 4, 4), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(ScreenPixel(frame, 28, 28), {0, 0, 255, 255}));

    tex->SetPixel32(0, 0, {0, 255, 0, 255});
    Image stale = renderer.Render();
    EXPECT_TRUE(Near(ScreenPixel(stale, 4, 4), {255, 0, 0, 255})) << "not uploaded before Apply";
    tex->Apply();
    Image fresh = renderer.Render();
    EXPECT_TRUE(Near(ScreenPixel(fresh, 4, 4), {0, 255, 0, 255}));
}

TEST(RenderFrame, LitFacesTowardsTheLightAreBrighterThanTheOthers) {
    Testing::OffscreenRenderer renderer(64, 64);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    AddCamera(s);
    // A light travelling along -Z: full on a quad facing the camera, grazing a quad turned 75 degrees.
    GameObject::Create("Light", &s)->AddComponent<Light>();
    auto lit = std::make_shared<Material>("Lit");
    lit->SetColor("_Color0", Color::FromHex("#808080"));
    AddQuad(s, lit, {-0.5f, 0, 0}, {0.9f, 1.8f, 1});
    auto* turned = AddQuad(s, lit, {0.5f, 0, 0}, {0.9f, 1.8f, 1});
    turned->transform()->localRotation = EulerDegrees({0, 75, 0});
    rt.Tick(1 / 60.0f);
    Image frame = renderer.Render();
    Testing::SaveIfAsked(frame, "lit_faces");
    EXPECT_GT(ScreenPixel(frame, 16, 32).r, ScreenPixel(frame, 48, 32).r + 20);
    EXPECT_GT(ScreenPixel(frame, 48, 32).r, 20) << "ambient light still shows the shaded side";
}

TEST(RenderFrame, MultisamplingSmoothsEdgesAndKeepsInteriors) {
    Testing::OffscreenRenderer renderer(64, 64);  // makes a context current
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    AddCamera(s, "#000000");
    auto* diamond = AddQuad(s, Unlit("#FFFFFF"), {0, 0, 0}, {1.2f, 1.2f, 1});
    diamond->transform()->localRotation = EulerDegrees({0, 0, 30});
    rt.Tick(1 / 60.0f);
    auto greys = [](const Image& img) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                int r = Testing::PixelAt(img, x, y).r;
                n += r > 20 && r < 235 ? 1 : 0;
            }
        return n;
    };
    for (int samples : {0, 4}) {
        GraphicsDevice device(GraphicsDevice::Dialect::GL33, samples);
        device.RenderFrame(&rt, 64, 64);
        Image img;
        ASSERT_TRUE(device.ReadFrame(img));
        EXPECT_EQ(Testing::PixelAt(img, 32, 32), (Color32{255, 255, 255, 255})) << samples;
        if (samples == 0)
            EXPECT_EQ(greys(img), 0) << "without multisampling an edge pixel is in or out";
        else
            EXPECT_GT(greys(img), 40) << "with it, edge pixels are partly covered";
    }
}

TEST(RenderStats, CountDrawsTrianglesAndTexelBytesOfTheLastFrame) {
    Testing::OffscreenRenderer renderer(32, 32);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    AddCamera(s);
    auto tex = std::make_shared<Texture2D>(4, 2);
    tex->Apply();
    auto m = Unlit("#FFFFFF");
    m->SetTexture("_MainTex", tex);
    AddQuad(s, m, {0, 0, 0}, {1, 1, 1});
    rt.Tick(1 / 60.0f);
    renderer.Render();
    RenderStats first = renderer.backend().LastRenderStats();
    EXPECT_EQ(first.drawCalls, 1);
    EXPECT_EQ(first.triangles, 2);
    EXPECT_EQ(first.textureBytesUploaded, 4 * 2 * 4) << "the texture goes up on first use";

    renderer.Render();
    EXPECT_EQ(renderer.backend().LastRenderStats().textureBytesUploaded, 0) << "and stays there";
    tex->Apply();
    renderer.Render();
    EXPECT_EQ(renderer.backend().LastRenderStats().textureBytesUploaded, 4 * 2 * 4) << "until it changes";
}

// A frame's instances fill several pieces of an upload (400 of them, 116 bytes each, the last
// piece a short one): every quad is drawn where it stands, in its own colour.
TEST(RenderFrame, EveryInstanceOfALargeDrawShowsInItsPlaceAndColour) {
    constexpr int kSide = 20, kCell = 8;
    Testing::OffscreenRenderer renderer(kSide * kCell, kSide * kCell);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    AddCamera(s);
    auto colourOf = [](int col, int row) {
        return Color32{std::uint8_t(col * 12), std::uint8_t(row * 12), 128, 255};
    };
    auto shared = Unlit("#FFFFFF");
    for (int row = 0; row < kSide; ++row)
        for (int col = 0; col < kSide; ++col) {
            const float step = 2.0f / kSide;
            auto* q =
                AddQuad(s, shared, {-1 + step * (float(col) + 0.5f), -1 + step * (float(row) + 0.5f), 0},
                        {step * 0.8f, step * 0.8f, 1});
            const Color32 c = colourOf(col, row);
            q->material()->SetColor("_Color0", Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1));
        }
    rt.Tick(1 / 60.0f);
    Image frame = renderer.Render();
    EXPECT_EQ(renderer.backend().LastRenderStats().drawCalls, 1) << "one instanced draw";
    int wrong = 0;
    for (int row = 0; row < kSide; ++row)
        for (int col = 0; col < kSide; ++col) {
            const Color32 want = colourOf(col, row);
            const Color32 got = ScreenPixel(frame, col * kCell + kCell / 2, row * kCell + kCell / 2);
            if (!Near(got, want) && ++wrong <= 5)
                ADD_FAILURE() << "quad " << col << "," << row << ": " << int(got.r) << "," << int(got.g)
                              << "," << int(got.b);
        }
    EXPECT_EQ(wrong, 0);
}

// Many renderers, few draws: equal meshes with equal material values share one instanced draw
// (each still where its transform puts it), and so do values that differ only in a colour the
// shader takes per instance (each still in its own colour); other differences (a texture) do not,
// and what lies outside the view is left out without changing a pixel.
TEST(RenderFrame, EqualMeshesAndMaterialsShareADrawAndWhatIsOutOfViewIsLeftOut) {
    Testing::OffscreenRenderer renderer(64, 64);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    AddCamera(s);
    auto red = Unlit("#FF0000");
    // Four red quads in the corners, two of them through per-renderer copies nobody changed.
    std::vector<MeshRenderer*> quads;
    for (Vector3 p :
         {Vector3(-0.5f, -0.5f, 0), Vector3(0.5f, -0.5f, 0), Vector3(-0.5f, 0.5f, 0), Vector3(0.5f, 0.5f, 0)})
        quads.push_back(AddQuad(s, red, p, {0.6f, 0.6f, 0.6f}));
    quads[1]->material();
    quads[3]->material();
    rt.Tick(1 / 60.0f);
    Image frame = renderer.Render();
    RenderStats stats = renderer.backend().LastRenderStats();
    EXPECT_EQ(stats.drawCalls, 1);
    EXPECT_EQ(stats.triangles, 8);
    for (auto [x, y] : {std::pair{16, 16}, {48, 16}, {16, 48}, {48, 48}})
        EXPECT_TRUE(Near(ScreenPixel(frame, x, y), {255, 0, 0, 255})) << x << "," << y;
    EXPECT_TRUE(Near(ScreenPixel(frame, 32, 32), {0, 0, 0, 255})) << "the gap between them";

    // One copy turns blue: the same draw, its own colour; another copy takes a texture (a white
    // one, so it stays red): a draw of its own.
    quads[3]->material()->SetColor("_Color0", Color::FromHex("#0000FF"));
    auto white = std::make_shared<Texture2D>(1, 1);
    white->SetPixel(0, 0, Color{1, 1, 1, 1});
    white->Apply();
    quads[1]->material()->SetTexture("_MainTex", white);
    // Far outside the view on every side, and behind the camera.
    for (Vector3 p :
         {Vector3(5, 0, 0), Vector3(-5, 0, 0), Vector3(0, 5, 0), Vector3(0, -5, 0), Vector3(0, 0, 9)})
        AddQuad(s, red, p, {1, 1, 1});
    // Just inside the right edge: kept.
    AddQuad(s, Unlit("#00FF00"), {1.05f, 0, 0}, {0.2f, 0.2f, 0.2f});
    rt.Tick(1 / 60.0f);
    frame = renderer.Render();
    stats = renderer.backend().LastRenderStats();
    EXPECT_EQ(stats.renderersCulled, 5);
    EXPECT_EQ(stats.drawCalls, 2);
    EXPECT_EQ(stats.triangles, 10);
    EXPECT_TRUE(Near(ScreenPixel(frame, 48, 48), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(ScreenPixel(frame, 16, 48), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(ScreenPixel(frame, 48, 16), {255, 0, 0, 255})) << "the textured copy";
    EXPECT_TRUE(Near(ScreenPixel(frame, 63, 32), {0, 255, 0, 255})) << "the sliver at the edge";
}

// Renderers that differ only in colour share a draw only where that changes no pixel: where two
// renderers meet at equal depth the later one wins, so a renderer never moves ahead of one it
// touches. Here a blue quad lies exactly on a textured one (which comes first in the scene), and
// a red quad nearer the camera, away from both, could take the blue one into its draw.
TEST(RenderFrame, ColoursShareADrawOnlyWhereTheOrderAtEqualDepthStays) {
    Testing::OffscreenRenderer renderer(32, 32);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    AddCamera(s);
    auto yellow = std::make_shared<Texture2D>(1, 1);
    yellow->SetPixel(0, 0, Color::FromHex("#FFFF00"));
    yellow->Apply();
    auto textured = Unlit("#FFFFFF");
    textured->SetTexture("_MainTex", yellow);
    AddQuad(s, Unlit("#FF0000"), {-0.75f, -0.75f, 1}, {0.4f, 0.4f, 1});
    AddQuad(s, textured, {0.25f, 0.25f, 0}, {1, 1, 1});
    AddQuad(s, Unlit("#0000FF"), {0.25f, 0.25f, 0}, {1, 1, 1});
    AddQuad(s, Unlit("#00FF00"), {0.75f, -0.75f, -1}, {0.4f, 0.4f, 1});  // far, away from all
    rt.Tick(1 / 60.0f);
    Image frame = renderer.Render();
    EXPECT_TRUE(Near(ScreenPixel(frame, 20, 20), {0, 0, 255, 255})) << "the later quad wins the tie";
    EXPECT_TRUE(Near(ScreenPixel(frame, 4, 4), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(ScreenPixel(frame, 28, 4), {0, 255, 0, 255}));
    EXPECT_EQ(renderer.backend().LastRenderStats().drawCalls, 3) << "the green quad joins the red one's draw";
}

// Front-to-back drawing changes no pixel: the depth test still decides, whatever the order the
// renderers come in, and a mirrored instance in a batch keeps its front faces.
TEST(RenderFrame, OpaqueOrderAndMirroringLeaveDepthToDecide) {
    Testing::OffscreenRenderer renderer(32, 32);
    auto render = [&](bool nearFirst) {
        Runtime rt;
        Scene& s = rt.CreateScene("S");
        AddCamera(s);
        auto* cam = Camera::main();
        cam->orthographic = false;
        if (nearFirst) AddQuad(s, Unlit("#00FF00"), {0, 0, 1}, {0.5f, 0.5f, 1});
        AddQuad(s, Unlit("#FF0000"), {0, 0, 0}, {2, 2, 1});
        if (!nearFirst) AddQuad(s, Unlit("#00FF00"), {0, 0, 1}, {0.5f, 0.5f, 1});
        AddQuad(s, Unlit("#FF0000"), {0, 0, -1}, {-10, 10, 1});  // mirrored in x
        rt.Tick(1 / 60.0f);
        return renderer.Render();
    };
    Image a = render(true), b = render(false);
    EXPECT_EQ(a.rgba, b.rgba);
    EXPECT_TRUE(Near(ScreenPixel(a, 16, 16), {0, 255, 0, 255})) << "the near quad in front";
    EXPECT_TRUE(Near(ScreenPixel(a, 1, 1), {255, 0, 0, 255})) << "the mirrored quad shows its front";
}

// A scene readied between frames (Backend::PrepareScenes, as the runner does after a load) has
// its textures on the GPU before its first frame, hidden objects' too, and that frame looks as
// it would have without the warm-up; the warm-up leaves the frame before it as it was.
TEST(PrepareScenes, UploadsWhatTheScenesDrawBeforeTheirFirstFrameAndShowsNothing) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    AddCamera(s);
    auto shown = std::make_shared<Texture2D>(4, 2);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) shown->SetPixel32(x, y, {40, 200, 90, 255});
    shown->Apply();
    auto hidden = std::make_shared<Texture2D>(8, 8);
    hidden->Apply();
    auto m = Unlit("#FFFFFF");
    m->SetTexture("_MainTex", shown);
    AddQuad(s, m, {0, 0, 0}, {1, 1, 1});
    auto h = Unlit("#FFFFFF");
    h->SetTexture("_MainTex", hidden);
    h->transparent = true;
    GameObject* later = AddQuad(s, h, {0.5f, 0.5f, 1}, {0.2f, 0.2f, 1})->gameObject();
    later->SetActive(false);
    rt.Tick(1 / 60.0f);

    Image plain = Testing::RenderOffscreen(32, 32);  // a device of its own, without the warm-up

    Testing::OffscreenRenderer renderer(32, 32);
    RenderStats prepared = renderer.backend().PrepareScenes(rt);
    EXPECT_EQ(prepared.textureBytesUploaded, 4 * 2 * 4 + 8 * 8 * 4) << "both textures, the hidden one too";
    Image first = renderer.Render();
    EXPECT_EQ(renderer.backend().LastRenderStats().textureBytesUploaded, 0) << "the frame only draws";
    EXPECT_EQ(first.rgba, plain.rgba) << "and shows what it shows without the warm-up";
    EXPECT_TRUE(Near(ScreenPixel(first, 16, 16), {40, 200, 90, 255}));

    EXPECT_EQ(renderer.backend().PrepareScenes(rt).textureBytesUploaded, 0) << "nothing new to upload";
    Image kept;
    ASSERT_TRUE(renderer.backend().CaptureFrame(kept));
    EXPECT_EQ(kept.rgba, first.rgba) << "the warm-up draws where no frame looks";

    later->SetActive(true);
    renderer.Render();
    EXPECT_EQ(renderer.backend().LastRenderStats().textureBytesUploaded, 0)
        << "nor when the hidden one shows";
}

// A texture that keeps its pixels on the GPU only is whole again for a device made later (a new
// GL context), and one whose pixels were written since keeps them rather than its source's.
TEST(KeepOnGpuOnly, ANewDeviceGetsThePixelsBackAndWrittenPixelsStay) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    AddCamera(s);
    auto tex = std::make_shared<Texture2D>(2, 2);
    auto source = std::vector<Color32>(4, Color32{250, 30, 30, 255});
    tex->SetPixels32(source);
    tex->Apply();
    int restored = 0;
    tex->KeepOnGpuOnly([&] {
        ++restored;
        std::vector<std::uint8_t> bytes(4 * 4);
        std::memcpy(bytes.data(), source.data(), bytes.size());
        return bytes;
    });
    auto m = Unlit("#FFFFFF");
    m->SetTexture("_MainTex", tex);
    AddQuad(s, m, {0, 0, 0}, {2, 2, 1});
    rt.Tick(1 / 60.0f);
    {
        Testing::OffscreenRenderer first(16, 16);
        EXPECT_TRUE(Near(ScreenPixel(first.Render(), 8, 8), {250, 30, 30, 255}));
        EXPECT_FALSE(tex->hasCpuCopy()) << "dropped once uploaded";
    }
    Testing::OffscreenRenderer second(16, 16);
    EXPECT_TRUE(Near(ScreenPixel(second.Render(), 8, 8), {250, 30, 30, 255}))
        << "restored for the new device";
    EXPECT_EQ(restored, 1);

    tex->SetPixel32(0, 0, {0, 0, 255, 255});
    tex->SetPixel32(1, 0, {0, 0, 255, 255});
    tex->SetPixel32(0, 1, {0, 0, 255, 255});
    tex->SetPixel32(1, 1, {0, 0, 255, 255});
    tex->Apply();
    EXPECT_TRUE(Near(ScreenPixel(second.Render(), 8, 8), {0, 0, 255, 255}));
    EXPECT_TRUE(tex->hasCpuCopy()) << "written pixels are the texture's own: kept";
    EXPECT_EQ(tex->GetPixel32(1, 1), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(restored, 2) << "the write needed the pixels around it once more";
}

// A texture kept on the GPU only that the readied scenes do not draw yet (art drawn once a panel
// opens) waits without its CPU copy after the warm-up; drawn later it shows its pixels, made again
// from its source, and reads them back. Pixels of a texture's own (no source to make them again
// from) stay, drawn or not.
TEST(KeepOnGpuOnly, WhatTheWarmUpDidNotUploadWaitsWithoutItsPixelsAndShowsThemWhenDrawn) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    AddCamera(s);
    auto red = std::vector<Color32>(4, Color32{250, 30, 30, 255});
    int restored = 0;
    auto art = [&](const std::vector<Color32>& source) {
        auto tex = std::make_shared<Texture2D>(2, 2);
        tex->SetPixels32(source);
        tex->Apply();
        tex->KeepOnGpuOnly([&restored, source] {
            ++restored;
            std::vector<std::uint8_t> bytes(4 * 4);
            std::memcpy(bytes.data(), source.data(), bytes.size());
            return bytes;
        });
        return tex;
    };
    auto drawn = art(std::vector<Color32>(4, Color32{30, 30, 250, 255}));
    auto later = art(red);
    auto own = std::make_shared<Texture2D>(2, 2);
    own->SetPixels32(std::vector<Color32>(4, Color32{30, 250, 30, 255}));
    own->Apply();
    auto m = Unlit("#FFFFFF");
    m->SetTexture("_MainTex", drawn);
    AddQuad(s, m, {0, 0, 0}, {2, 2, 1});
    rt.Tick(1 / 60.0f);

    Testing::OffscreenRenderer renderer(16, 16);
    renderer.backend().PrepareScenes(rt);
    EXPECT_FALSE(drawn->hasCpuCopy()) << "uploaded";
    EXPECT_FALSE(later->hasCpuCopy()) << "not drawn yet: its pixels wait in its source";
    EXPECT_TRUE(own->hasCpuCopy()) << "nothing to make them again from";
    EXPECT_EQ(restored, 0);
    EXPECT_TRUE(Near(ScreenPixel(renderer.Render(), 8, 8), {30, 30, 250, 255}));

    m->SetTexture("_MainTex", later);
    EXPECT_TRUE(Near(ScreenPixel(renderer.Render(), 8, 8), {250, 30, 30, 255}))
        << "made again for its upload";
    EXPECT_EQ(restored, 1);
    EXPECT_FALSE(later->hasCpuCopy());
    EXPECT_EQ(later->GetPixel32(1, 1), red[3]) << "and again when read";
    EXPECT_EQ(restored, 2);

    m->SetTexture("_MainTex", own);
    EXPECT_TRUE(Near(ScreenPixel(renderer.Render(), 8, 8), {30, 250, 30, 255}));
}

// A frame saved as a PNG straight from the device, a strip of rows at a time, holds what reading
// the frame back gives, strips of every size included.
TEST(SaveFrame, WritesWhatCaptureFrameReads) {
    Testing::OffscreenRenderer renderer(50, 71);  // not a whole number of strips
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    AddCamera(s, "#203040");
    AddQuad(s, Unlit("#E0A010"), {0.3f, 0.4f, 0}, {0.7f, 0.5f, 1});
    AddQuad(s, Unlit("#10E0A0"), {-0.5f, -0.6f, 0}, {0.4f, 0.9f, 1});
    rt.Tick(1 / 60.0f);
    Image frame = renderer.Render();
    const std::string file = ::testing::TempDir() + "/oh_save_frame.png";
    ASSERT_TRUE(renderer.backend().SaveFrame(file));
    auto saved = Texture2D::LoadFromFile(file);
    ASSERT_EQ(saved->width(), frame.width);
    ASSERT_EQ(saved->height(), frame.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            ASSERT_EQ(saved->GetPixel32(x, frame.height - 1 - y), Testing::PixelAt(frame, x, y))
                << x << "," << y;
    std::remove(file.c_str());
    EXPECT_FALSE(renderer.backend().SaveFrame("/nonexistent-folder/frame.png"));
}

// A mesh whose triangles each have one normal is lit once per corner (from a copy whose corners
// are shared between faces), one with normals that vary across a triangle per pixel: a cube shows
// what the second way would show on the same faces, and a smooth quad still shades smoothly.
TEST(RenderFrame, LitShowsTheSameOnFlatMeshesAndShadesSmoothOnes) {
    Testing::OffscreenRenderer renderer(64, 64);
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    AddCamera(s);
    auto* light = GameObject::Create("Light", &s)->AddComponent<Light>();
    light->transform()->localRotation = EulerDegrees({10, 10, 0});
    light->color = Color::FromHex("#FFE0C0");
    light->ambientColor = Color::FromHex("#303848");
    auto lit = std::make_shared<Material>("Lit");
    lit->SetColor("_Color0", Color::FromHex("#C08040"));
    auto add = [&](std::shared_ptr<const Mesh> mesh, Vector3 pos, Vector3 scale, Vector3 degrees) {
        auto* r = AddQuad(s, lit, pos, scale);
        r->transform()->localRotation = EulerDegrees(degrees);
        r->SetMesh(std::move(mesh));
    };
    // The cube, and a copy with a triangle of no area whose corners disagree (so not flat), one
    // world unit (32 pixels) to its right.
    auto cube = Mesh::Primitive(PrimitiveType::Cube);
    auto twin = std::make_shared<Mesh>();
    twin->vertices = cube->vertices;
    twin->normals = cube->normals;
    twin->triangles = cube->triangles;
    twin->vertices.insert(twin->vertices.end(), 3, Vector3(0));
    twin->normals.insert(twin->normals.end(), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    twin->triangles.insert(twin->triangles.end(), {24, 25, 26});
    const Vector3 cubeScale(0.5f, 0.4f, 0.6f), cubeTurn(30, 40, 10);
    add(cube, {-0.5f, 0.5f, 0}, cubeScale, cubeTurn);
    add(twin, {0.5f, 0.5f, 0}, cubeScale, cubeTurn);
    // A quad whose right-hand corners have their normals tilted.
    auto smooth = std::make_shared<Mesh>();
    const Vector3 bent = glm::normalize(Vector3(1, 0, 0.2f));
    smooth->vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    smooth->normals = {{0, 0, 1}, bent, bent, {0, 0, 1}};
    smooth->triangles = {0, 1, 2, 0, 2, 3};
    add(smooth, {0, -0.5f, 0}, {0.9f, 0.9f, 1}, {10, 15, 0});
    rt.Tick(1 / 60.0f);
    Image frame = renderer.Render();
    Testing::SaveIfAsked(frame, "lit_flat_and_smooth");

    std::set<std::array<int, 3>> shades;
    for (int y = 32; y < 64; ++y)
        for (int x = 0; x < 32; ++x) {
            Color32 flat = ScreenPixel(frame, x, y), perPixel = ScreenPixel(frame, x + 32, y);
            ASSERT_TRUE(Near(flat, perPixel, 1)) << x << "," << y;
            if (flat.r > 0) shades.insert({flat.r, flat.g, flat.b});
        }
    EXPECT_EQ(shades.size(), 3u) << "three faces in view, each in one shade of its own";
    EXPECT_GT(ScreenPixel(frame, 26, 16).r, ScreenPixel(frame, 38, 16).r + 20)
        << "the smooth quad darkens towards its bent side";
    EXPECT_GT(ScreenPixel(frame, 32, 16).r, ScreenPixel(frame, 38, 16).r + 5)
        << "and keeps doing so across a triangle";
}

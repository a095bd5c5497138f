// Lines and particles on screen: an offscreen frame read back shows them where and how they should be.
#include <gtest/gtest.h>

#include <string>

#include "engine/effects/LineRenderer.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "tests/engine/effects/EffectsWorld.h"
#include "tests/engine/render/OffscreenRender.h"

using namespace Engine;

namespace {

using Testing::PixelAt;

constexpr int kSize = 64;
// Must stay equal to the clear colour set in SquareCamera, because the tests compare empty pixels
// with it exactly.
const Color32 kBackground{0x20, 0x20, 0x20, 255};

// An orthographic view spanning -1..1 both ways, over a dark background.
Camera* SquareCamera(EffectsWorld& w) {
    // The view is 2 units across 64 pixels, so pixel x has its centre at (x + 0.5) / 32 - 1 and
    // rows count down from the top. Pixel (51, 13) is therefore about (0.61, 0.58) in the world.
    auto* cam = w.MakeCamera({0, 0, 5});
    cam->orthographicSize = 1;
    cam->backgroundColor = Color::FromHex("#202020");
    return cam;
}

// Ticks one frame before reading the image, since line meshes are built during the frame. That
// tick also ages particles by 1/60 s, which counts towards their colour.
Image Render(EffectsWorld& w, Testing::OffscreenRenderer& renderer, const std::string& name) {
    w.runtime.Tick(1 / 60.0f);
    Image img = renderer.Render();
    Testing::SaveIfAsked(img, name);
    return img;
}

}  // namespace

TEST(EffectsOnScreen, ALineShowsItsColoursFromStartToEnd) {
    struct Case {
        const char* name;
        bool localSpace;
        Vector3 parentScale;
        Vector3 euler;
        // Which side of the screen the first point lands on once the parent's transform is
        // applied.
        bool startOnLeft;
    };
    // Both local cases send x to -x, so the start at -0.8 shows up at 0.8 on the right. The mirror
    // also reverses triangle winding, which the half turn does not.
    for (Case c : {Case{"world", false, {1, 1, 1}, {0, 0, 0}, true},
                   Case{"local under a mirror", true, {-1, 1, 1}, {0, 0, 0}, false},
                   Case{"local, turned half round", true, {1, 1, 1}, {0, 0, 180}, false}}) {
        Testing::OffscreenRenderer renderer(kSize, kSize);
        EffectsWorld w;
        SquareCamera(w);
        auto* parent = w.Object("Parent");
        parent->transform()->localScale = c.parentScale;
        parent->transform()->localRotation = EulerDegrees(c.euler);
        auto* child = w.Object("Line");
        // Passing false keeps the child's local pose, so it takes on the parent's mirror or turn.
        // Keeping the world pose instead would cancel the very thing under test.
        child->SetParent(parent, false);
        auto* line = child->AddComponent<LineRenderer>();
        line->useWorldSpace = !c.localSpace;
        line->SetPositions({{-0.8f, 0, 0}, {0.8f, 0, 0}});
        line->startWidth = line->endWidth = 0.3f;
        line->startColor = Color{1, 0, 0, 1};
        line->endColor = Color{0, 0, 1, 1};

        Image img = Render(w, renderer, std::string("line ") + c.name);
        // Pixels 10 and 54 lie about 8% and 94% of the way along the line, so each end still holds
        // a little of the other colour: red is about 234 and blue about 20 near the start. That is
        // why the limits are 200 and 60, not 255 and 0.
        auto left = PixelAt(img, 10, 32), right = PixelAt(img, 54, 32), mid = PixelAt(img, 32, 32);
        auto red = c.startOnLeft ? left : right, blue = c.startOnLeft ? right : left;
        EXPECT_GT(red.r, 200) << c.name;
        EXPECT_LT(red.b, 60) << c.name;
        EXPECT_GT(blue.b, 200) << c.name;
        EXPECT_LT(blue.r, 60) << c.name;
        EXPECT_NEAR(mid.r, 128, 20) << c.name << ": halfway is half of each";
        EXPECT_NEAR(mid.b, 128, 20) << c.name;
        EXPECT_EQ(PixelAt(img, 32, 8), kBackground) << c.name << ": above the line";
    }
}

TEST(EffectsOnScreen, ALineBehindAnOpaqueMeshIsHidden) {
    Testing::OffscreenRenderer renderer(kSize, kSize);
    EffectsWorld w;
    SquareCamera(w);
    // The camera is at z = 5 looking down -Z, so the wall at z = 1 is nearer than the line at z =
    // 0.
    auto* wall = w.Object("Wall", {-0.5f, 0, 1});  // covers the left half, in front of the line
    auto* r = wall->AddComponent<MeshRenderer>();
    r->primitive = PrimitiveType::Quad;
    auto mat = std::make_shared<Material>("Unlit");
    mat->SetColor("_Color0", Color{0, 1, 0, 1});
    r->SetMaterial(mat);
    wall->transform()->localScale = {1, 2, 1};
    auto* line = w.Object("Line")->AddComponent<LineRenderer>();
    line->SetPositions({{-0.9f, 0, 0}, {0.9f, 0, 0}});
    line->startWidth = line->endWidth = 0.3f;

    Image img = Render(w, renderer, "line behind a wall");
    EXPECT_EQ(PixelAt(img, 16, 32), (Color32{0, 255, 0, 255})) << "the wall hides the line";
    EXPECT_EQ(PixelAt(img, 48, 32), (Color32{255, 255, 255, 255})) << "the open half shows it";
}

TEST(EffectsOnScreen, ParticlesDrawAsQuadsInTheirOwnColours) {
    Testing::OffscreenRenderer renderer(kSize, kSize);
    EffectsWorld w;
    SquareCamera(w);
    auto* ps = w.Object("Puff")->AddComponent<ParticleSystem>();
    // With no continuous emission and no speed, the single emitted particle stays centred on its
    // object, where the pixel checks look.
    ps->rateOverTime = 0;
    ps->startSpeed = 0;
    ps->startSize = 0.5f;
    ps->startColor = Color{0, 1, 0, 1};
    ps->Emit(1);
    auto* other = w.Object("Other", {0.6f, 0.6f, 0})->AddComponent<ParticleSystem>();
    other->rateOverTime = 0;
    other->startSpeed = 0;
    other->startSize = 0.3f;
    other->startColor = Color{1, 0, 1, 1};
    other->Emit(1);

    Image img = Render(w, renderer, "particles");
    EXPECT_EQ(PixelAt(img, 32, 32), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(img, 51, 13), (Color32{255, 0, 255, 255})) << "each system its own colour";
    EXPECT_EQ(PixelAt(img, 32, 50), kBackground) << "nothing outside the quads";
}

TEST(EffectsOnScreen, AParticleShowsItsColourPartWayThroughItsLifeAndRange) {
    // The colour comes from the colour fraction and the age through a 2x2 texture sampled
    // bilinearly: on screen it must be the particle's own colour, blended over the background.
    Testing::OffscreenRenderer renderer(kSize, kSize);
    EffectsWorld w;
    SquareCamera(w);
    auto* ps = w.Object("Puff")->AddComponent<ParticleSystem>();
    ps->rateOverTime = 0;
    ps->startSpeed = 0;
    ps->startSize = 0.5f;
    ps->startLifetime = 1;
    // A fixed seed makes the drawn colour fraction repeatable. The asserts below stop the test if
    // it falls near an end of the range, where hardly any blending would be tested.
    ps->randomSeed = 3;
    ps->startColor = ColorRange(Color{1, 0.2f, 0, 1}, Color{0, 0.4f, 1, 1});
    ps->colorOverLifetime = {Color{1, 1, 1, 1}, Color{0.5f, 1, 1, 0}};
    ps->Emit(1);
    // These 20 ticks and the one inside Render make 21/60 s, about 0.35 of the one-second life, so
    // the particle is partly faded when drawn.
    for (int i = 0; i < 20; ++i) w.runtime.Tick(1 / 60.0f);
    Image img = Render(w, renderer, "particle_colour");
    // Read after rendering with no tick in between, so the colour is the one the image was drawn
    // with.
    const Particle& p = ps->particles().at(0);
    ASSERT_GT(p.colorFraction, 0.05f) << "the seed draws a fraction inside the range";
    ASSERT_LT(p.colorFraction, 0.95f);
    const Color bg = kBackground.ToColor();
    // Ordinary alpha blending done by hand: colour times alpha plus background times (1 - alpha).
    // Alpha is set to 1 inside the Lerp because it already serves as the weight.
    const Color32 expected =
        Color32::From(Color::Lerp(bg, Color{p.color.r, p.color.g, p.color.b, 1}, p.color.a));
    const Color32 got = PixelAt(img, 32, 32);
    EXPECT_NEAR(got.r, expected.r, 2);
    EXPECT_NEAR(got.g, expected.g, 2);
    EXPECT_NEAR(got.b, expected.b, 2);
}

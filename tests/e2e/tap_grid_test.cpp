// Fair taps on the real whack-a-slacker level through the real camera: from a grid of screen
// points, the cubicle a tap wakes must be the cubicle drawn at that pixel. The truth is an id
// render: every renderer of cubicle i drawn flat in colour i, everything else black, the UI
// hidden. Pixels on an outline (where a neighbour shows another id) are left out, since a pixel
// there is shared by two shapes, and the raster and the ray may disagree by a fraction of a pixel.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/input/PointerEvents.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "game/minigames/whack_a_slacker/WhackASlackerInputView.h"
#include "tests/e2e/WhackRun.h"
#include "tests/engine/render/OffscreenRender.h"

namespace {

using Engine::Color32;

const std::array<Color32, 6> kIds = {Color32{255, 0, 0, 255},   Color32{0, 255, 0, 255},
                                     Color32{0, 0, 255, 255},   Color32{255, 255, 0, 255},
                                     Color32{255, 0, 255, 255}, Color32{0, 255, 255, 255}};
constexpr int kNone = -1;     // background, floor, walls: nothing to wake
constexpr int kUnclear = -2;  // a blend on an outline

int IdAt(const Engine::Image& frame, int x, int y) {
    Color32 c = Engine::Testing::ScreenPixel(frame, x, y);
    if (Engine::Testing::Near(c, Color32{0, 0, 0, 255}, 24)) return kNone;
    for (std::size_t i = 0; i < kIds.size(); ++i)
        if (Engine::Testing::Near(c, kIds[i], 24)) return static_cast<int>(i);
    return kUnclear;
}

struct Shape {
    int width, height;
};

class TapGrid : public ::testing::TestWithParam<Shape> {};

}  // namespace

TEST_P(TapGrid, EveryTapWakesTheCubicleDrawnUnderIt) {
    const Shape shape = GetParam();
    e2e::ScratchData data("tap-grid");
    Engine::Testing::OffscreenRenderer renderer(shape.width, shape.height);
    Engine::Runtime runtime;
    WhackASlackerGame* game = e2e::EnterWhackLevel(runtime, 0, [&] { runtime.Tick(e2e::kFrame); });
    ASSERT_NE(game, nullptr);
    // Into the level far enough that some workers slump over their desks (their colliders follow).
    for (int frame = 0; frame < 150; ++frame) runtime.Tick(e2e::kFrame);

    auto* view = Engine::FindFirstObjectByType<WhackASlackerGameView>();
    auto* input = Engine::FindFirstObjectByType<WhackASlackerInputView>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(input, nullptr);
    ASSERT_GE(view->slackerViews.size(), kIds.size());

    // Which cubicle a tap woke: the one whose worker changed during the tap.
    std::set<int> changed;
    for (int i = 0; i < game->NumSlackers(); ++i)
        game->GetSlacker(i)->OnChanged.Add([&changed, i] { changed.insert(i); });

    // The id render.
    for (auto* canvas : Engine::FindObjectsByType<Engine::Canvas>()) canvas->gameObject()->SetActive(false);
    Engine::Camera* camera = Engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    camera->backgroundColor = {0, 0, 0, 1};
    for (auto* renderer3d : Engine::FindObjectsByType<Engine::MeshRenderer>()) {
        int id = kNone;
        for (std::size_t i = 0; i < kIds.size(); ++i)
            if (auto* cubicle = view->slackerViews[i].get();
                cubicle && renderer3d->gameObject()->GetComponentInParent<SlackerView>() == cubicle)
                id = static_cast<int>(i);
        auto material = std::make_shared<Engine::Material>("Unlit");
        material->SetColor("_Color0",
                           id == kNone ? Engine::Color{0, 0, 0, 1} : kIds[std::size_t(id)].ToColor());
        renderer3d->SetMaterial(material);
    }
    Engine::Image frame = renderer.Render();
    Engine::Testing::SaveIfAsked(
        frame, "tap_grid_" + std::to_string(shape.width) + "x" + std::to_string(shape.height));

    Engine::Image marked = frame;  // the mismatches painted white, for looking at a failure
    int compared = 0, mismatches = 0;
    std::set<int> reached;
    std::ostringstream report;
    const int step = std::max(4, shape.width / 120);
    for (int y = 2; y < shape.height - 2; y += step)
        for (int x = 2; x < shape.width - 2; x += step) {
            int drawn = IdAt(frame, x, y);
            if (drawn == kUnclear) continue;
            bool outline = false;
            for (int dy = -2; dy <= 2 && !outline; ++dy)
                for (int dx = -2; dx <= 2 && !outline; ++dx) outline = IdAt(frame, x + dx, y + dy) != drawn;
            if (outline) continue;

            changed.clear();
            Engine::PointerEventData tap;
            tap.position = {float(x) + 0.5f, float(y) + 0.5f};
            tap.pressPosition = tap.position;
            input->HandleClick(tap);
            ASSERT_LE(changed.size(), 1u) << "one tap woke several workers at " << x << "," << y;
            int woken = changed.empty() ? kNone : *changed.begin();
            ++compared;
            if (woken != kNone) reached.insert(woken);
            if (woken != drawn)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        std::size_t at = (std::size_t(shape.height - 1 - y + dy) * std::size_t(shape.width) +
                                          std::size_t(x + dx)) *
                                         4;
                        for (int c = 0; c < 4; ++c) marked.rgba[at + std::size_t(c)] = 255;
                    }
            if (woken != drawn && ++mismatches <= 12)
                report << "  (" << x << ", " << y << "): drawn " << drawn << ", woken " << woken << "\n";
        }
    if (mismatches > 0)
        Engine::Testing::SaveIfAsked(marked, "tap_grid_mismatches_" + std::to_string(shape.width) + "x" +
                                                 std::to_string(shape.height));
    EXPECT_EQ(mismatches, 0) << mismatches << " of " << compared << " taps woke another cubicle than drawn:\n"
                             << report.str();
    EXPECT_GT(compared, 2000);
    EXPECT_EQ(reached.size(), kIds.size()) << "every cubicle is on screen and can be tapped";
}

INSTANTIATE_TEST_SUITE_P(ScreenShapes, TapGrid,
                         ::testing::Values(Shape{720, 1280}, Shape{1170, 2532}, Shape{1280, 720}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

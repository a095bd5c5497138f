/*
 * Steps a screen fade through fixed quarter-second frames and records the overlay's alpha, its
 * input blocking and the number of finish callbacks after each one. FadeWorld spends frame 1 on
 * start-up, and Play then triggers the fade from inside frame 2, so sample i belongs to frame i +
 * 2. The tests cover the timing of a fade to black, a fade back started from its finish callback,
 * and the two setups that are refused.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Image.h"
#include "game/shell/Fade.h"
#include "game/shell/ShellModule.h"
#include "tests/ModuleSetup.h"
#include "tests/game/shell/ShellWorld.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered = RegisterBeforeTests([] { RegisterShellModule(); });

using Engine::Color;
using Engine::GameObject;

namespace {

// What the overlay showed at the end of one frame.
struct Sample {
    float alpha;
    bool catchesInput;
    int finished;
};

// An overlay with its image and fade, and a separate driver object whose FrameAction runs a test's
// callback inside a chosen frame.
struct FadeWorld {
    Engine::Runtime runtime;
    Engine::UI::Image* image = nullptr;
    Fade* fade = nullptr;
    FrameAction* driver = nullptr;
    int finished = 0;
    std::vector<Sample> samples;

    explicit FadeWorld(Color start, float duration = 1) {
        Engine::Scene& scene = runtime.CreateScene("Core");
        GameObject* overlay = GameObject::Create("Overlay", &scene);
        // The image has to go on first: adding Fade to an object without one throws.
        image = overlay->AddComponent<Engine::UI::Image>();
        image->color = start;
        fade = overlay->AddComponent<Fade>();
        fade->fadeDuration = duration;
        driver = GameObject::Create("Driver", &scene)->AddComponent<FrameAction>();
        runtime.Tick(0.25f);  // frame 1: Starts
    }
    // Runs `action` during frame 2, as a button press would, and records frames 2 to 1 + frames.
    void Play(std::function<void()> action, int frames) {
        driver->atFrame = 2;
        driver->action = std::move(action);
        for (int i = 0; i < frames; ++i) {
            runtime.Tick(0.25f);
            // Taken after the tick, so a sample includes whatever a finish callback changed during
            // that frame.
            samples.push_back({image->color.a, image->raycastTarget, finished});
        }
    }
};

class FadeToBlackFrom : public ::testing::TestWithParam<float> {};

TEST_P(FadeToBlackFrom, TakesTheWholeDurationAndFinishesOnceAtItsEnd) {
    const Color start{0.2f, 0.3f, 0.4f, GetParam()};
    FadeWorld world(start);
    world.Play([&] { world.fade->FadeToBlack([&] { ++world.finished; }); }, 8);

    // One second at a quarter second per frame: frames 2 to 5, the start frame counted.
    std::vector<int> finished;
    for (auto& s : world.samples) finished.push_back(s.finished);
    // Four steps of 0.25 s fill the second, so the callback comes in frame 5, the fourth sample,
    // and the count stays at 1 from there on.
    EXPECT_EQ(finished, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 1}));
    for (int i = 0; i < 4; ++i) {
        // From a start of 0.4 the alpha goes 0.55, 0.7, 0.85 and 1: the remaining 0.6 is spread
        // evenly over the duration.
        float expected = start.a + (1 - start.a) * 0.25f * static_cast<float>(i + 1);
        EXPECT_FLOAT_EQ(world.samples[static_cast<std::size_t>(i)].alpha, expected) << "frame " << i + 2;
    }
    // The fade changes the alpha alone; the authored red, green and blue stay as they were.
    EXPECT_EQ(world.image->color, (Color{0.2f, 0.3f, 0.4f, 1}));
    for (auto& s : world.samples) EXPECT_TRUE(s.catchesInput);
}

// Clear, partly covered and already black. Even the last takes the full second before it reports
// that it has finished.
INSTANTIATE_TEST_SUITE_P(StartAlpha, FadeToBlackFrom, ::testing::Values(0.0f, 0.4f, 1.0f));

TEST(Fade, TheOverlayLetsInputThroughAtCreationAndAsSoonAsTheFadeBackStarts) {
    FadeWorld world(Color{0, 0, 0, 0});
    EXPECT_FALSE(world.image->raycastTarget);
    int back = 0;
    // Starts as true, so the check below also fails if the callback never runs.
    bool catchesWhenBackStarts = true;
    world.Play(
        [&] {
            world.fade->FadeToBlack([&] {
                ++world.finished;
                world.fade->FadeFromBlack([&] { ++back; });
                // Read straight after the call: input has to pass from the moment the fade back is
                // requested, not from the next frame.
                catchesWhenBackStarts = world.image->raycastTarget;
            });
        },
        10);

    EXPECT_FALSE(catchesWhenBackStarts);
    std::vector<bool> catches;
    for (auto& s : world.samples) catches.push_back(s.catchesInput);
    // Frames 2 to 4 block input. Frame 5 is sampled after the finish callback has begun the fade
    // back, so it already lets input through.
    EXPECT_EQ(catches,
              (std::vector<bool>{true, true, true, false, false, false, false, false, false, false}));
    // Black at frame 5; back to clear over the next second.
    EXPECT_FLOAT_EQ(world.samples[3].alpha, 0.75f);  // the fade back's first step ran with it
    // Index 6 is frame 8: the alpha is 0.75 at frame 5, then 0.5, 0.25 and 0.
    EXPECT_EQ(world.samples[6].alpha, 0.0f);
    EXPECT_EQ(world.finished, 1);
    EXPECT_EQ(back, 1);
}

TEST(Fade, NeedsAnImageOnItsObject) {
    Engine::Runtime runtime;
    GameObject* object = GameObject::Create("Overlay", &runtime.CreateScene("Core"));
    EXPECT_THROW(object->AddComponent<Fade>(), Engine::MissingObjectError);
}

TEST(Fade, ANonPositiveDurationIsRefused) {
    FadeWorld world(Color{0, 0, 0, 0}, 0);
    // The zero duration gets through creation and the first frame; it is refused when a fade is
    // requested.
    EXPECT_THROW(world.fade->FadeToBlack(nullptr), std::invalid_argument);
}

}  // namespace

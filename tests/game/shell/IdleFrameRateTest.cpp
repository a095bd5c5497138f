// The idle frame rate on a stepped clock: the idle rule frame by frame, then the component in a
// small menu scene, ticked with fixed frame times (no waiting on a real clock anywhere).
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputEvents.h"
#include "engine/reflect/ReadContext.h"
#include "engine/ui/Image.h"
#include "game/shell/Fade.h"
#include "game/shell/IdleFrameRate.h"
#include "game/shell/IdleTimer.h"
#include "game/shell/ShellModule.h"
#include "tests/ModuleSetup.h"

// The constant exists for the call in its initializer, which runs during static initialization,
// ahead of the tests.
[[maybe_unused]] static const bool modulesRegistered = RegisterBeforeTests([] { RegisterShellModule(); });

using Engine::GameObject;

namespace {

// One call to Step: the time in seconds, what happened in that frame, and the answer it should
// give.
struct TimerFrame {
    double now;
    bool input, busy;
    bool idle;  // expected
};

struct TimerCase {
    const char* what;
    double delay;
    std::vector<TimerFrame> frames;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter,
// so it has to stay in the namespace of TimerCase.
void PrintTo(const TimerCase& c, std::ostream* os) {
    *os << c.what;
}

class IdleTimerRule : public ::testing::TestWithParam<TimerCase> {};

TEST_P(IdleTimerRule, IdleOnlyAfterTheDelayWithoutInputOrAnythingBusy) {
    const TimerCase& c = GetParam();
    // One timer serves the whole case, so an expectation depends on the frames before it and their
    // order matters.
    IdleTimer timer(c.delay);
    for (const TimerFrame& f : c.frames)
        EXPECT_EQ(timer.Step(f.now, f.input, f.busy), f.idle) << c.what << ", at " << f.now << " s";
}

// The delay runs from the last frame with input or something busy, and its end counts as idle.
// Input at 6.1 with a delay of 5 gives idle at 11.1 but not at 11; a busy frame at 20 gives idle
// at 25 but not at 24.9. The first frame starts the count, which is why even a delay of 0 is not
// idle until the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdleTimerRule,
    ::testing::Values(TimerCase{"quiet from the start",
                                5,
                                {{0, false, false, false},
                                 {4.9, false, false, false},
                                 {5, false, false, true},
                                 {60, false, false, true}}},
                      TimerCase{"input ends idleness in its own frame and restarts the delay",
                                5,
                                {{0, false, false, false},
                                 {6, false, false, true},
                                 {6.1, true, false, false},
                                 {11, false, false, false},
                                 {11.1, false, false, true}}},
                      TimerCase{"busy frames are never idle, and the delay counts from the last one",
                                5,
                                {{0, false, false, false},
                                 {6, false, true, false},
                                 {20, false, true, false},
                                 {24.9, false, false, false},
                                 {25, false, false, true}}},
                      TimerCase{"no delay: idle from the second quiet frame",
                                0,
                                {{0, false, false, false},
                                 {0.1, false, false, true},
                                 {0.2, true, false, false},
                                 {0.3, false, false, true}}}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return "Case" + std::to_string(info.index); });

// A menu over a core scene: the component on the menu, one shop panel that keeps it busy, a fade.
struct IdleMenu {
    // The runtime is declared first because the scene members below are created from it, and
    // members initialize in the order of their declaration. These two scenes are the menu's normal
    // state, in which it may go idle; a third one keeps it busy.
    Engine::Runtime runtime;
    Engine::Scene& core = runtime.CreateScene("Core");
    Engine::Scene& menu = runtime.CreateScene("MainMenu");
    GameObject* panel = nullptr;
    Fade* fade = nullptr;
    IdleFrameRate* idle = nullptr;

    IdleMenu() {
        GameObject* overlay = GameObject::Create("Fade", &core);
        // Fade needs an image on its object when it is added.
        overlay->AddComponent<Engine::UI::Image>();
        fade = overlay->AddComponent<Fade>();
        fade->fadeDuration = 0.5f;
        panel = GameObject::Create("Shop", &menu);
        // Closed at the start, since an open panel in busyWhileActive holds off idleness.
        panel->SetActive(false);
        GameObject* object = GameObject::Create("Menu", &menu);
        object->SetActive(false);  // wakes with its fields set, as a loaded scene would
        idle = object->AddComponent<IdleFrameRate>();
        idle->idleFrameRate = 24;
        idle->idleAfter = 2;
        idle->busyWhileActive = {panel};
        object->SetActive(true);
    }
    // Plays `seconds` of 0.1 s frames.
    void Play(double seconds) {
        // Adding 0.5 before the cast rounds to the nearest frame instead of cutting down. 1.9 s is
        // 19 frames even if the product lands just under 19.
        for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) runtime.Tick(0.1f);
    }
};

TEST(IdleFrameRate, RequestsTheAuthoredRateAfterTheDelayAndNoneAtTheFirstInput) {
    IdleMenu world;
    world.Play(1.9);
    // 0 means that no rate is requested. 19 frames reach 1.9 s, short of the 2 s delay; the 3
    // frames played next bring it to 2.2 s.
    EXPECT_EQ(Engine::Time::requestedFrameRate(), 0) << "before the delay";
    world.Play(0.3);
    EXPECT_TRUE(world.idle->IsIdle());
    EXPECT_EQ(Engine::Time::requestedFrameRate(), 24);

    // Each kind of input, in the frame it arrives.
    const std::vector<std::function<void()>> inputs = {
        [] {
            Engine::Input::QueuePointer({0, Engine::Input::PointerPhase::Move, {10, 10}});
        },
        [] {
            Engine::Input::QueuePointer({0, Engine::Input::PointerPhase::Down, {10, 10}});
        },
        [] { Engine::Input::QueueKey("a", true); },
        [] { Engine::Input::QueueActivity(); },
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // The input before this one restarted the delay, so the menu is given 2.5 s to become idle
        // again. Otherwise the 0 checked below would prove nothing.
        world.Play(2.5);
        ASSERT_EQ(Engine::Time::requestedFrameRate(), 24) << "idle again before input " << i;
        inputs[i]();
        // Queued input is taken up by the next tick, and the request has to be gone by the end of
        // that same frame, with no slow frame in between.
        world.runtime.Tick(0.1f);
        EXPECT_EQ(Engine::Time::requestedFrameRate(), 0) << "input " << i;
        EXPECT_FALSE(world.idle->IsIdle());
    }
}

TEST(IdleFrameRate, NeverIdleWhileALevelIsLoadedAPanelIsOpenOrAFadeRuns) {
    {
        IdleMenu world;
        world.runtime.CreateScene("Level");  // a third scene
        // Fifteen times the delay, so a timer that was merely late would show up here.
        world.Play(30);
        EXPECT_EQ(Engine::Time::requestedFrameRate(), 0) << "with a level loaded";
    }
    {
        IdleMenu world;
        world.panel->SetActive(true);
        world.Play(30);
        EXPECT_EQ(Engine::Time::requestedFrameRate(), 0) << "with the shop panel open";
        world.panel->SetActive(false);
        // The open panel kept restarting the delay, so the 30 s already played do not count. 2.1 s
        // is the full delay and one frame to spare.
        world.Play(2.1);
        EXPECT_EQ(Engine::Time::requestedFrameRate(), 24) << "the delay after the panel closed";
    }
    {
        IdleMenu world;
        world.Play(3);
        ASSERT_EQ(Engine::Time::requestedFrameRate(), 24);
        // Both start at -1 for "not seen yet"; the loop below and the check on fadeEnd rely on
        // real times not being negative.
        double fadeEnd = -1, idleAt = -1;
        world.fade->FadeToBlack([&] { fadeEnd = Engine::Time::unscaledTime(); });
        world.runtime.Tick(0.1f);
        EXPECT_EQ(Engine::Time::requestedFrameRate(), 0) << "a fade is not an idle loop";
        // The delay counts from the fade's end.
        for (int i = 0; i < 100 && idleAt < 0; ++i) {
            // The loop allows 10 s, well over the 0.5 s fade and the 2 s delay together, so a menu
            // that never goes idle fails the test instead of hanging it.
            world.runtime.Tick(0.1f);
            if (Engine::Time::requestedFrameRate() == 24) idleAt = Engine::Time::unscaledTime();
        }
        ASSERT_GE(fadeEnd, 0) << "the fade never ended";
        // The rate is looked at once per frame, so the measured delay can be off by one frame of
        // 0.1 s; the extra 1e-3 covers rounding.
        EXPECT_NEAR(idleAt - fadeEnd, 2, 0.1 + 1e-3) << "the delay, within a frame";
    }
}

TEST(IdleFrameRate, LeavingTheMenuDropsTheRequest) {
    IdleMenu world;
    world.Play(3);
    ASSERT_EQ(Engine::Time::requestedFrameRate(), 24);
    world.idle->gameObject()->SetActive(false);
    // Checked without a tick: switching the object off has to drop the request at once, as no
    // later frame of the component would do it.
    EXPECT_EQ(Engine::Time::requestedFrameRate(), 0);
    world.idle->gameObject()->SetActive(true);
    // Over 3 s have passed without input, but waking starts the delay anew, so 1 s is not enough.
    // The 2 s played next bring it to 3 s.
    world.Play(1);
    EXPECT_EQ(Engine::Time::requestedFrameRate(), 0) << "back, it waits a whole delay again";

    world.Play(2);
    ASSERT_EQ(Engine::Time::requestedFrameRate(), 24);
    Engine::Destroy(world.idle->gameObject());
    // Destroy takes effect at the end of the frame, so the request is checked after a tick.
    world.runtime.Tick(0.1f);
    EXPECT_EQ(Engine::Time::requestedFrameRate(), 0) << "destroyed with its scene";
}

TEST(IdleFrameRate, RefusesARateBelowOneAndANegativeDelay) {
    // One value is wrong in each pair and the other is valid, so neither check can hide behind the
    // other.
    for (auto [rate, after] : {std::pair{0, 5.0f}, std::pair{30, -1.0f}}) {
        Engine::Runtime runtime;
        GameObject* object = GameObject::Create("Menu", &runtime.CreateScene("MainMenu"));
        // Inactive while the bad values go in. They are checked when the component wakes, so the
        // activation is the call that throws.
        object->SetActive(false);
        auto* idle = object->AddComponent<IdleFrameRate>();
        idle->idleFrameRate = rate;
        idle->idleAfter = after;
        EXPECT_THROW(object->SetActive(true), Engine::ContentError) << rate << " " << after;
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/routines/Routine.h"
#include "libs/Orv.CustomYields/Errors.h"
#include "libs/Orv.CustomYields/Lerp.h"
#include "libs/Orv.CustomYields/Wait.h"

using Engine::Color;
using Orv::CustomYields::Lerp;
using Orv::CustomYields::Wait;

namespace {

// Sets the frame clock the way Runtime::Tick does, without stepping a frame.
void SetFrame(Engine::Runtime& rt, float dt) {
    rt.unscaledDeltaTime = dt;
    rt.deltaTime = dt * rt.timeScale;
}

// Runs the keep-waiting test frame by frame; returns the tests' results.
std::vector<bool> RunFrames(Engine::Runtime& rt, Orv::CustomYields::CustomYield& wait, float dt, int frames) {
    std::vector<bool> results;
    for (int i = 0; i < frames; ++i) {
        SetFrame(rt, dt);
        results.push_back(wait.KeepWaiting());
    }
    return results;
}

struct Host : Engine::Component {};

Engine::Routine WaitThenMark(std::shared_ptr<Engine::Enumerator> wait, bool* done) {
    co_yield wait;
    *done = true;
}

}  // namespace

TEST(Lerp, QuarterSecondFramesGiveQuarterStepsThenExactlyTo) {
    Engine::Runtime rt;
    std::vector<float> values;
    Lerp lerp(1, [&](float v) { values.push_back(v); });
    EXPECT_EQ(RunFrames(rt, lerp, 0.25f, 4), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST(Lerp, ValuesRunFromFromToTo) {
    struct Case {
        float from, to;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {2, 6, {3, 4, 5, 6}},
        {10, 0, {7.5f, 5, 2.5f, 0}},  // falling values
        {-1, -1, {-1, -1, -1, -1}},
    };
    Engine::Runtime rt;
    for (const Case& c : cases) {
        std::vector<float> values;
        Lerp lerp(2, c.from, c.to, [&](float v) { values.push_back(v); });
        RunFrames(rt, lerp, 0.5f, 4);
        EXPECT_EQ(values, c.expected) << c.from << " to " << c.to;
    }
}

TEST(Lerp, EndValueIsExactWhenTheSumOfFramesMissesIt) {
    Engine::Runtime rt;
    std::vector<float> values;
    Lerp lerp(1, 0.1f, 0.7f, [&](float v) { values.push_back(v); });
    auto results = RunFrames(rt, lerp, 0.3f, 4);
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, false}));
    ASSERT_EQ(values.size(), 4u);
    EXPECT_NEAR(values[0], 0.28f, 1e-6f);
    EXPECT_EQ(values.back(), 0.7f);
}

TEST(Lerp, FrameLongerThanTheDurationGivesOneCallWithTo) {
    Engine::Runtime rt;
    std::vector<float> values;
    Lerp lerp(0.5f, 3, 9, [&](float v) { values.push_back(v); });
    EXPECT_EQ(RunFrames(rt, lerp, 2.0f, 1), (std::vector<bool>{false}));
    EXPECT_EQ(values, (std::vector<float>{9}));
}

TEST(Lerp, TestedAgainAfterTheEndRepeatsTo) {
    Engine::Runtime rt;
    std::vector<float> values;
    Lerp lerp(0.1f, [&](float v) { values.push_back(v); });
    EXPECT_EQ(RunFrames(rt, lerp, 0.2f, 2), (std::vector<bool>{false, false}));
    EXPECT_EQ(values, (std::vector<float>{1, 1}));
}

TEST(Lerp, WithoutActionOnlyMeasuresTime) {
    Engine::Runtime rt;
    Lerp lerp(1, nullptr);
    EXPECT_EQ(RunFrames(rt, lerp, 0.5f, 2), (std::vector<bool>{true, false}));
    Lerp colour(1, Color{0, 0, 0, 0}, Color{1, 1, 1, 1}, nullptr);
    EXPECT_EQ(RunFrames(rt, colour, 0.5f, 2), (std::vector<bool>{true, false}));
}

TEST(Lerp, ColourChannelsRunOnTheirOwnAndEndOnToItself) {
    Engine::Runtime rt;
    const Color from{0.1f, 0.2f, 0.9f, 0.0f}, to{0.7f, 0.3f, 0.35f, 1.0f};
    std::vector<Color> colours;
    Lerp lerp(1, from, to, [&](Color c) { colours.push_back(c); });
    EXPECT_EQ(RunFrames(rt, lerp, 0.3f, 4), (std::vector<bool>{true, true, true, false}));
    ASSERT_EQ(colours.size(), 4u);
    EXPECT_NEAR(colours[0].r, 0.28f, 1e-6f);
    EXPECT_NEAR(colours[0].g, 0.23f, 1e-6f);
    EXPECT_NEAR(colours[0].b, 0.735f, 1e-6f);
    EXPECT_NEAR(colours[0].a, 0.3f, 1e-6f);
    EXPECT_EQ(colours.back(), to);
}

TEST(Lerp, DurationMustBePositiveForEveryConstructor) {
    const float bad[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
    const std::vector<std::function<void(float)>> constructors = {
        [](float d) { Lerp(d, nullptr); },
        [](float d) { Lerp(d, 0, 1, nullptr); },
        [](float d) { Lerp(d, 0, 1, true, nullptr); },
        [](float d) { Lerp(d, Color{}, Color{}, nullptr); },
    };
    for (float d : bad) {
        for (std::size_t i = 0; i < constructors.size(); ++i) {
            try {
                constructors[i](d);
                ADD_FAILURE() << "constructor " << i << " accepted " << d;
            } catch (const Orv::CustomYields::ArgumentError& e) {
                EXPECT_STREQ(e.what(), "Duration must be bigger than zero.");
            }
        }
    }
}

TEST(Wait, EndsWhenTheDurationHasPassed) {
    Engine::Runtime rt;
    Wait wait(1);
    EXPECT_EQ(RunFrames(rt, wait, 0.4f, 3), (std::vector<bool>{true, true, false}));
}

TEST(Wait, ZeroOrNegativeDurationEndsAtTheFirstTest) {
    Engine::Runtime rt;
    for (float d : {0.0f, -2.0f}) {
        Wait wait(d, false);
        SetFrame(rt, 0.0f);
        EXPECT_FALSE(wait.KeepWaiting()) << d;
    }
}

// Through the real frame loop: at time scale 0 scaled waits stand still, unscaled ones do not.
TEST(TimeScale, ZeroStopsScaledWaitsOnly) {
    Engine::Runtime rt;
    Engine::Scene& scene = rt.CreateScene("T");
    auto* host = Engine::GameObject::Create("host", &scene)->AddComponent<Host>();
    Engine::Time::SetTimeScale(0);
    bool scaledWait = false, scaledLerp = false, unscaledWait = false, unscaledLerp = false;
    float lastUnscaled = -1;
    host->StartRoutine(Engine::Share(WaitThenMark(std::make_shared<Wait>(0.5f, false), &scaledWait)));
    host->StartRoutine(Engine::Share(WaitThenMark(std::make_shared<Lerp>(0.5f, nullptr), &scaledLerp)));
    host->StartRoutine(Engine::Share(WaitThenMark(std::make_shared<Wait>(0.5f, true), &unscaledWait)));
    host->StartRoutine(Engine::Share(WaitThenMark(
        std::make_shared<Lerp>(0.5f, 0, 1, true, [&](float v) { lastUnscaled = v; }), &unscaledLerp)));
    for (int i = 0; i < 2; ++i) rt.Tick(0.25f);
    EXPECT_TRUE(unscaledWait);
    EXPECT_TRUE(unscaledLerp);
    EXPECT_EQ(lastUnscaled, 1.0f);
    for (int i = 0; i < 20; ++i) rt.Tick(0.25f);
    EXPECT_FALSE(scaledWait);
    EXPECT_FALSE(scaledLerp);
}

// A wait is a routine of its own: run directly, it ends when its time is up.
TEST(Wait, RunsAsARoutineOfItsOwn) {
    Engine::Runtime rt;
    Engine::Scene& scene = rt.CreateScene("T");
    auto* host = Engine::GameObject::Create("host", &scene)->AddComponent<Host>();
    auto handle = host->StartRoutine(std::make_shared<Wait>(0.5f));  // first test at dt 0
    EXPECT_TRUE(handle);
    EXPECT_EQ(rt.RunningRoutineCount(), 1u);
    rt.Tick(0.25f);
    EXPECT_EQ(rt.RunningRoutineCount(), 1u);
    rt.Tick(0.25f);
    EXPECT_EQ(rt.RunningRoutineCount(), 0u);
}

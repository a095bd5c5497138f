/*
 * Checks the timed yields Lerp and Wait against a clock set by hand, where one KeepWaiting call
 * stands for one frame. RunFrames sets the frame time before each call and collects the answers,
 * true meaning that the wait goes on. What a Lerp hands to its action is recorded and compared
 * with values worked out by hand. The clock is state shared outside the yields, so an
 * InstalledFakeClock has to be in scope while they are tested, and it removes the clock again when
 * the test ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "libs/Orv.CustomYields/Errors.h"
#include "libs/Orv.CustomYields/Lerp.h"
#include "libs/Orv.CustomYields/Wait.h"
#include "tests/libs/Orv.CustomYields/FakeClock.h"

using Orv::CustomYields::Lerp;
using Orv::CustomYields::Wait;

namespace {

// The library takes any colour type with float members r, g, b and a.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    // Compares the floats without tolerance, so an end colour passes only if it equals the one
    // given to the constructor.
    bool operator==(const Color&) const = default;
};

// Runs the keep-waiting test frame by frame; returns the tests' results.
std::vector<bool> RunFrames(InstalledFakeClock& clock, Orv::CustomYields::CustomYield& wait, float dt,
                            int frames) {
    std::vector<bool> results;
    for (int i = 0; i < frames; ++i) {
        // Only the unscaled time is set; FakeClock multiplies it by timeScale for the scaled one,
        // so this helper serves both kinds of wait.
        clock->unscaled = dt;
        // The loop doesn't stop at the first false, which lets a test go on past the end of a
        // wait.
        results.push_back(wait.KeepWaiting());
    }
    return results;
}

}  // namespace

TEST(Lerp, QuarterSecondFramesGiveQuarterStepsThenExactlyTo) {
    InstalledFakeClock clock;
    std::vector<float> values;
    Lerp lerp(1, [&](float v) { values.push_back(v); });
    EXPECT_EQ(RunFrames(clock, lerp, 0.25f, 4), (std::vector<bool>{true, true, true, false}));
    // Quarters add up without rounding in binary floats, so exact comparison works here. The last
    // call comes in the same test that returns false.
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
    InstalledFakeClock clock;
    for (const Case& c : cases) {
        std::vector<float> values;
        // Half-second frames over 2 seconds give the fractions 0.25, 0.5, 0.75 and 1; from 2 to 6
        // the first value is 2 + 4 * 0.25 = 3. Equal ends still get a call per frame.
        Lerp lerp(2, c.from, c.to, [&](float v) { values.push_back(v); });
        RunFrames(clock, lerp, 0.5f, 4);
        EXPECT_EQ(values, c.expected) << c.from << " to " << c.to;
    }
}

TEST(Lerp, EndValueIsExactWhenTheSumOfFramesMissesIt) {
    InstalledFakeClock clock;
    std::vector<float> values;
    Lerp lerp(1, 0.1f, 0.7f, [&](float v) { values.push_back(v); });
    // The sums are 0.3, 0.6, 0.9 and 1.2: the duration of 1 is stepped over, never hit.
    auto results = RunFrames(clock, lerp, 0.3f, 4);
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, false}));
    ASSERT_EQ(values.size(), 4u);
    EXPECT_NEAR(values[0], 0.28f, 1e-6f);
    // Exact on purpose: a value computed from the fraction could be off in the last bit or
    // overshoot.
    EXPECT_EQ(values.back(), 0.7f);
}

TEST(Lerp, FrameLongerThanTheDurationGivesOneCallWithTo) {
    InstalledFakeClock clock;
    std::vector<float> values;
    Lerp lerp(0.5f, 3, 9, [&](float v) { values.push_back(v); });
    // Without a limit the fraction would be 2.0 / 0.5 = 4 and the value 3 + 6 * 4 = 27.
    EXPECT_EQ(RunFrames(clock, lerp, 2.0f, 1), (std::vector<bool>{false}));
    EXPECT_EQ(values, (std::vector<float>{9}));
}

TEST(Lerp, TestedAgainAfterTheEndRepeatsTo) {
    InstalledFakeClock clock;
    std::vector<float> values;
    Lerp lerp(0.1f, [&](float v) { values.push_back(v); });
    EXPECT_EQ(RunFrames(clock, lerp, 0.2f, 2), (std::vector<bool>{false, false}));
    // A finished Lerp isn't silent: a further test calls the action again.
    EXPECT_EQ(values, (std::vector<float>{1, 1}));
}

TEST(Lerp, WithoutActionOnlyMeasuresTime) {
    InstalledFakeClock clock;
    Lerp lerp(1, nullptr);
    EXPECT_EQ(RunFrames(clock, lerp, 0.5f, 2), (std::vector<bool>{true, false}));
    Lerp colour(1, Color{0, 0, 0, 0}, Color{1, 1, 1, 1}, nullptr);
    EXPECT_EQ(RunFrames(clock, colour, 0.5f, 2), (std::vector<bool>{true, false}));
}

TEST(Lerp, ColourChannelsRunOnTheirOwnAndEndOnToItself) {
    InstalledFakeClock clock;
    const Color from{0.1f, 0.2f, 0.9f, 0.0f}, to{0.7f, 0.3f, 0.35f, 1.0f};
    std::vector<Color> colours;
    Lerp lerp(1, from, to, [&](Color c) { colours.push_back(c); });
    EXPECT_EQ(RunFrames(clock, lerp, 0.3f, 4), (std::vector<bool>{true, true, true, false}));
    ASSERT_EQ(colours.size(), 4u);
    // At fraction 0.3 red is 0.1 + 0.6 * 0.3 = 0.28, while blue falls: 0.9 - 0.55 * 0.3 = 0.735.
    EXPECT_NEAR(colours[0].r, 0.28f, 1e-6f);
    EXPECT_NEAR(colours[0].g, 0.23f, 1e-6f);
    EXPECT_NEAR(colours[0].b, 0.735f, 1e-6f);
    EXPECT_NEAR(colours[0].a, 0.3f, 1e-6f);
    EXPECT_EQ(colours.back(), to);
}

TEST(Lerp, DurationMustBePositiveForEveryConstructor) {
    // NaN compares false with everything, so a plain "duration <= 0" check would let it through.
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
    InstalledFakeClock clock;
    Wait wait(1);
    // Elapsed time is 0.4, 0.8, then 1.2, which passes 1.
    EXPECT_EQ(RunFrames(clock, wait, 0.4f, 3), (std::vector<bool>{true, true, false}));
}

TEST(Wait, ZeroOrNegativeDurationEndsAtTheFirstTest) {
    InstalledFakeClock clock;
    for (float d : {0.0f, -2.0f}) {
        Wait wait(d, false);
        // No time passes in this frame, so the end has to follow from the duration alone.
        clock->unscaled = 0.0f;
        EXPECT_FALSE(wait.KeepWaiting()) << d;
    }
}

// At time scale 0 scaled waits stand still, unscaled ones do not.
TEST(TimeScale, ZeroStopsScaledWaitsOnly) {
    InstalledFakeClock clock;
    clock->timeScale = 0;
    Wait scaledWait(0.5f, false), unscaledWait(0.5f, true);
    Lerp scaledLerp(0.5f, nullptr);
    float lastUnscaled = -1;
    Lerp unscaledLerp(0.5f, 0, 1, true, [&](float v) { lastUnscaled = v; });
    EXPECT_EQ(RunFrames(clock, unscaledWait, 0.25f, 2), (std::vector<bool>{true, false}));
    EXPECT_EQ(RunFrames(clock, unscaledLerp, 0.25f, 2), (std::vector<bool>{true, false}));
    EXPECT_EQ(lastUnscaled, 1.0f);
    // Twenty frames are 5 unscaled seconds, ten times the duration, yet the scaled sum stays 0.
    EXPECT_EQ(RunFrames(clock, scaledWait, 0.25f, 20), std::vector<bool>(20, true));
    EXPECT_EQ(RunFrames(clock, scaledLerp, 0.25f, 20), std::vector<bool>(20, true));
}

// Each test reads the clock installed at that moment; with none installed a test is an error
// that names the missing clock, not a wait that silently never ends.
TEST(FrameClock, TestWithoutClockIsAnError) {
    Orv::CustomYields::SetFrameClock(nullptr);
    // Building a yield needs no clock; only testing it does.
    Wait wait(1);
    Lerp lerp(1, nullptr);
    EXPECT_THROW(wait.KeepWaiting(), Orv::CustomYields::NoFrameClockError);
    EXPECT_THROW(lerp.KeepWaiting(), Orv::CustomYields::NoFrameClockError);
    InstalledFakeClock clock;
    clock->unscaled = 0.6f;
    // The same wait works once a clock is there: 0.6 is short of 1, 1.2 is past it.
    EXPECT_TRUE(wait.KeepWaiting());
    EXPECT_FALSE(wait.KeepWaiting());
}

// A wait run as a routine of its own: each step is one test, the first false ends it.
TEST(Wait, StepsAsARoutineOfItsOwn) {
    InstalledFakeClock clock;
    clock->unscaled = 0.25f;
    Wait wait(0.5f);
    EXPECT_TRUE(wait.MoveNext());
    // The sum is exactly 0.5 here: reaching the duration is enough to end.
    EXPECT_FALSE(wait.MoveNext());
}

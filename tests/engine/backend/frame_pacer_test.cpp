// Frame pacing decided on a simulated clock: what a window waits for after each present.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "engine/backend/FramePacer.h"

using Engine::FramePacer;

namespace {

constexpr double k60 = 1.0 / 60, k30 = 1.0 / 30, kMargin = FramePacer::kWakeMargin;

struct PlanCase {
    const char* what;
    double display, requested;  // intervals, 0 for none
    double presentedAt;         // the second frame's present, the first one at 0
    double sleepUntil, orEventUntil;
};

void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.what;
}

class FramePacerPlans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(FramePacerPlans, WaitsForTheLongerOfTheDisplaysAndTheRequestedInterval) {
    const PlanCase& c = GetParam();
    FramePacer pacer;
    FramePacer::Wait first = pacer.Plan(0, c.display, c.requested);
    EXPECT_EQ(first.sleepUntil, 0) << "the first frame has nothing to keep to";
    EXPECT_EQ(first.orEventUntil, 0);
    pacer.Woke(0, false);
    FramePacer::Wait wait = pacer.Plan(c.presentedAt, c.display, c.requested);
    EXPECT_NEAR(wait.sleepUntil, c.sleepUntil, 1e-12) << c.what;
    EXPECT_NEAR(wait.orEventUntil, c.orEventUntil, 1e-12) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FramePacerPlans,
    ::testing::Values(PlanCase{"the display's rate", k60, 0, 0.004, k60 - kMargin, k60 - kMargin},
                      PlanCase{"a lower rate: the display's part sleeps, the rest gives way to events", k60,
                               k30, 0.004, k60 - kMargin, k30 - kMargin},
                      PlanCase{"never faster than the display", k60, 1.0 / 120, 0.004, k60 - kMargin,
                               k60 - kMargin},
                      PlanCase{"no display to keep to: the requested rate, all of it slept", 0, k30, 0.004,
                               k30 - kMargin, k30 - kMargin},
                      PlanCase{"neither: no wait", 0, 0, 0.004, 0.004, 0.004},
                      PlanCase{"a frame that overran its time: no wait", k60, 0, 0.02, 0.02, 0.02},
                      PlanCase{"a lower-rate frame past the display's time: only the event wait", k60, k30,
                               0.02, 0.02, k30 - kMargin}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return "Case" + std::to_string(info.index); });

// Runs frames of `work` seconds each, every wait ending `overshoot` late, and returns the time from
// the first frame's start to the start of the frame `intervals` frames later.
double Simulate(int intervals, double work, double overshoot, double display, double requested) {
    FramePacer pacer;
    double now = 0, firstStart = 0;
    for (int i = 0; i <= intervals; ++i) {
        now += work;
        FramePacer::Wait wait = pacer.Plan(now, display, requested);
        if (wait.orEventUntil > now) now = wait.orEventUntil + overshoot;
        pacer.Woke(now, false);
        if (i == 0) firstStart = now;
    }
    return now - firstStart;
}

TEST(FramePacer, LateWakesAreMadeUpSoTheRateHoldsOnAverage) {
    // Every wait overshoots by more than the margin; the grid keeps the frames one interval apart on
    // average (a wait measured from the last wake would drift by 600 x 0.3 ms).
    EXPECT_NEAR(Simulate(600, 0.003, 0.0005, k60, 0), 600 * k60, 0.001);
    EXPECT_NEAR(Simulate(300, 0.003, 0.0005, k60, k30), 300 * k30, 0.001);
}

TEST(FramePacer, AFrameMoreThanAnIntervalLateStartsANewGridInsteadOfRushing) {
    FramePacer pacer;
    pacer.Plan(0, k60, 0);
    pacer.Woke(0, false);
    FramePacer::Wait stalled = pacer.Plan(0.5, k60, 0);  // a stall of half a second
    EXPECT_EQ(stalled.orEventUntil, 0.5);
    pacer.Woke(0.5, false);
    FramePacer::Wait next = pacer.Plan(0.501, k60, 0);
    EXPECT_NEAR(next.sleepUntil, 0.5 + k60 - kMargin, 1e-12) << "one interval after the late frame";
}

TEST(FramePacer, AnEventEndsALowerRatesWaitAndTheNextFrameKeepsTheDisplaysRateFromThere) {
    FramePacer pacer;
    pacer.Plan(0, k60, k30);
    pacer.Woke(0, false);
    FramePacer::Wait idle = pacer.Plan(0.004, k60, k30);
    ASSERT_GT(idle.orEventUntil, idle.sleepUntil);
    const double eventAt = 0.021;  // between the display's time and the lower rate's
    pacer.Woke(eventAt, true);
    // The game answered the input by dropping its request.
    FramePacer::Wait awake = pacer.Plan(eventAt + 0.004, k60, 0);
    EXPECT_NEAR(awake.sleepUntil, eventAt + k60 - kMargin, 1e-12);
    EXPECT_EQ(awake.orEventUntil, awake.sleepUntil) << "at the display's rate nothing waits for events";
}

TEST(FramePacer, SecondsUntilIsNeverNegative) {
    EXPECT_DOUBLE_EQ(Engine::SecondsUntil(1.0, 1.25), 0.25);
    EXPECT_EQ(Engine::SecondsUntil(1.25, 1.0), 0);
}

}  // namespace

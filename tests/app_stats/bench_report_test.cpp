// What --bench reports per run: counters over all frames and over the steady ones, and the
// longest frame at the start of the last scene loaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/BenchReport.h"

namespace {

std::uint64_t fakeAllocations = 0;
std::uint64_t FakeCount() {
    return fakeAllocations;
}

// The numbers of one "bench LABEL: median A, max B per frame; steady frames: median C, max D over N" line.
struct CounterLine {
    long long median = -1, max = -1, steadyMedian = -1, steadyMax = -1;
    std::size_t steadyFrames = 0;
};
CounterLine Parse(const std::string& text, const std::string& label) {
    CounterLine c;
    auto at = text.find("bench " + label + ": ");
    if (at == std::string::npos) return c;
    std::sscanf(text.c_str() + at + label.size() + 8,
                "median %lld, max %lld per frame; steady frames: median %lld, max %lld over %zu", &c.median,
                &c.max, &c.steadyMedian, &c.steadyMax, &c.steadyFrames);
    return c;
}

TEST(BenchReport, SteadyFramesLeaveOutTheFirstHalfAndTheFramesAfterALoad) {
    BenchReport report(&FakeCount);
    // 400 frames; frame f allocates f < 200 ? 50 : 0, except frame 250, which loads a scene and
    // allocates 1000, and the 20 after it, which allocate 7 each.
    for (long f = 0; f < 400; ++f) {
        report.BeginFrame();
        if (f == 250) report.SceneLoaded();
        fakeAllocations += f == 250 ? 1000 : (f > 250 && f <= 270) ? 7 : f < 200 ? 50 : 0;
        report.EndFrame({3, 12, -1});
    }
    const std::string text = report.Text();
    CounterLine allocations = Parse(text, "allocations");
    EXPECT_EQ(allocations.max, 1000);
    // Steady: the second half, from 60 frames after the load on: 310..399.
    EXPECT_EQ(allocations.steadyFrames, 90u);
    EXPECT_EQ(allocations.steadyMax, 0);
    CounterLine draws = Parse(text, "draws");
    EXPECT_EQ(draws.median, 3);
    EXPECT_EQ(Parse(text, "triangles").steadyMax, 12);
    EXPECT_NE(text.find("bench texture bytes: not counted"), std::string::npos) << text;
    EXPECT_NE(text.find("from frame 250 (the last scene load)"), std::string::npos) << text;
}

// A load completed between frames counts for the frame after it, and its time is reported apart.
TEST(BenchReport, ALoadBetweenFramesStartsTheNextFrameAndIsTimedApart) {
    BenchReport report;
    for (int f = 0; f < 5; ++f) {
        if (f == 0 || f == 3) {
            report.SceneLoaded();
            report.SceneLoadTook(f == 0 ? 0.25 : 0.0125);
        }
        report.BeginFrame();
        report.EndFrame({});
    }
    const std::string text = report.Text();
    EXPECT_NE(text.find("from frame 3 (the last scene load)"), std::string::npos) << text;
    EXPECT_NE(text.find("bench scene loads between frames: 2, the last 12.500 ms, all 262.500 ms"),
              std::string::npos)
        << text;
}

TEST(BenchReport, WithoutACounterAllocationsAreNotCounted) {
    BenchReport report;
    for (int f = 0; f < 3; ++f) {
        report.BeginFrame();
        report.EndFrame({});
    }
    const std::string text = report.Text();
    EXPECT_NE(text.find("bench: 3 frames"), std::string::npos) << text;
    EXPECT_NE(text.find("bench allocations: not counted"), std::string::npos) << text;
    EXPECT_NE(text.find("bench peak rss: "), std::string::npos) << text;
    EXPECT_GT(BenchReport::PeakRssKilobytes(), 0);
}

}  // namespace

// The stand-in player's work is taken out of the frame it ran in, on the game's thread and in the
// process's total, and reported on a line of its own, over the frames it worked in.
TEST(BenchReport, TheStandInPlayersWorkIsTakenOutOfTheFrame) {
    BenchReport report;
    auto burn = [](double seconds) {  // this thread's CPU time, not a clock: load does not change it
        const double until = FrameStats::ThreadCpuSeconds() + seconds;
        volatile double sink = 0;
        while (FrameStats::ThreadCpuSeconds() < until) sink = sink + 1;
    };
    for (int f = 0; f < 3; ++f) {
        report.BeginFrame();
        if (f == 1) {
            report.BeginNotTheGame();
            burn(0.02);
            report.EndNotTheGame();
        }
        report.EndFrame({});
        EXPECT_LT(report.LastFrame().thread, 0.005) << "frame " << f;
        EXPECT_LT(report.LastFrame().process, 0.005) << "frame " << f;
    }
    const std::string text = report.Text();
    double median = 0;
    std::size_t frames = 0;
    const auto at = text.find("bench stand-in player (taken out of the above): ");
    ASSERT_NE(at, std::string::npos) << text;
    std::sscanf(text.c_str() + text.find(": ", at) + 2, "%zu frames, median %lf ms", &frames, &median);
    EXPECT_EQ(frames, 1u);
    EXPECT_GE(median, 19.0);
}

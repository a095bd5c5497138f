/*
 * Checks that frame statistics keep constant memory and accurate percentiles, using a replaced
 * global operator new whose counter is compared before and after a million samples.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/FrameStats.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Every allocation of this test program is counted, so a statistic that grows per frame shows.
void* operator new(std::size_t size) {
    ++allocations;
    // malloc(0) may return null, so zero is raised to one byte and null means only failure.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

TEST(FrameStats, AMillionFramesTakeNoMoreMemoryThanOne) {
    auto stats = std::make_unique<FrameStats>();
    stats->Add(0.001);
    // Read after construction and a first Add, so one-time setup allocations stay out of the
    // difference.
    const long before = allocations;
    for (int i = 0; i < 1'000'000; ++i) stats->Add(0.0001 + (i % 1000) * 1e-6);
    EXPECT_EQ(allocations - before, 0);
    EXPECT_EQ(stats->Count(), 1'000'001u);
}

TEST(FrameStats, PercentilesAreWithinHalfAPercent) {
    struct Case {
        double percent, expected;
    };
    // 379 shares no factor with 1000, so the products modulo 1000 hit each value once: i = 3 gives
    // 137, hence 138 ms.
    FrameStats stats;
    // 1 ms to 1000 ms, each once, in a scrambled order.
    for (int i = 0; i < 1000; ++i) stats.Add(((i * 379) % 1000 + 1) * 1e-3);
    for (Case c : {Case{50, 0.500}, Case{99, 0.990}, Case{100, 1.000}, Case{0, 0.001}, Case{10, 0.100}}) {
        EXPECT_NEAR(stats.Percentile(c.percent), c.expected, c.expected * 0.005) << c.percent;
    }
    EXPECT_EQ(FrameStats().Percentile(50), 0);
    double median = 0, p99 = 0;
    ASSERT_EQ(std::sscanf(stats.Report("bench").c_str(), "bench: 1000 frames, median %lf ms, p99 %lf ms",
                          &median, &p99),
              2)
        << stats.Report("bench");
    // The report is in milliseconds, Percentile in seconds; 2.5 is half a percent of 500.
    EXPECT_NEAR(median, 500, 2.5);
    EXPECT_NEAR(p99, 990, 5);
}

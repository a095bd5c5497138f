/*
 * Reads the process, thread and monotonic clocks and gathers samples in a histogram with
 * logarithmic buckets. Add counts a sample in its bucket and keeps the exact extremes; Percentile
 * walks the counts up to the wanted rank and estimates the value from the bucket, and Report
 * prints two percentiles in milliseconds.
 */
#include "app/FrameStats.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

double FrameStats::CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double FrameStats::ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double FrameStats::WallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::size_t FrameStats::BucketOf(double seconds) {
    if (!(seconds > kLowest)) return 0;  // also NaN
    // For 1 ms the quotient is about 2308.3, so the sample goes into bucket 2309. The clamp comes
    // before the cast, since converting an infinite or too large double to an integer is
    // undefined.
    const double index = std::ceil(std::log(seconds / kLowest) / std::log(kRatio));
    return static_cast<std::size_t>(std::clamp(index, 1.0, static_cast<double>(kBuckets - 1)));
}

void FrameStats::Add(double seconds) {
    ++buckets_[BucketOf(seconds)];
    min_ = count_ == 0 ? seconds : std::min(min_, seconds);
    max_ = count_ == 0 ? seconds : std::max(max_, seconds);
    ++count_;
}

double FrameStats::Percentile(double percent) const {
    if (count_ == 0) return 0;
    // The 99th percentile of 150 samples is rank 149, from 148.5 rounded up. The clamp makes 0
    // percent mean the first sample.
    auto rank = static_cast<std::uint64_t>(std::ceil(percent / 100.0 * static_cast<double>(count_)));
    rank = std::clamp<std::uint64_t>(rank, 1, count_);
    std::uint64_t seen = 0;
    std::size_t bucket = 0;
    for (; bucket < kBuckets; ++bucket) {
        seen += buckets_[bucket];
        if (seen >= rank) break;
    }
    // The middle of the bucket (geometrically), never outside what was seen.
    const double upper = kLowest * std::pow(kRatio, static_cast<double>(bucket));
    const double middle = bucket == 0 ? upper : upper / std::sqrt(kRatio);
    return std::clamp(middle, min_, max_);
}

std::string FrameStats::Report(const char* label) const {
    char line[160];
    std::snprintf(line, sizeof line, "%s: %zu frames, median %.3f ms, p99 %.3f ms", label, count_,
                  Percentile(50) * 1000.0, Percentile(99) * 1000.0);
    return line;
}

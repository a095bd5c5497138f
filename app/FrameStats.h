// FrameStats: per-frame costs of a run, for --bench. The headline is the CPU time of the game's
// own thread per frame (simulation, layout and draw submission; waiting for vsync costs nothing).
// The process's CPU time (which adds a software renderer's worker threads) and the wall time
// per frame are reported beside it, since either can be the one that limits the frame rate.
//
// The samples go into a fixed histogram with buckets half a percent wide, so a run of any length
// takes the same memory and a percentile is within half a percent of the exact one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class FrameStats {
  public:
    // CPU time in seconds since some fixed point: of the whole process, or of the calling thread.
    static double CpuSeconds();
    static double ThreadCpuSeconds();
    static double WallSeconds();

    void Add(double seconds);
    std::size_t Count() const { return count_; }
    // Nearest-rank percentile (0..100) of the samples; 0 when there are none.
    double Percentile(double percent) const;
    // "<label>: N frames, median X ms, p99 Y ms"
    std::string Report(const char* label = "bench") const;

  private:
    // Bucket 0 holds everything up to kLowest; bucket i > 0 holds (kLowest * r^(i-1), kLowest * r^i].
    static constexpr double kLowest = 1e-8;  // 10 ns
    static constexpr double kRatio = 1.005;
    static constexpr std::size_t kBuckets = 5200;  // up to about 10^3 s; slower frames share the last
    static std::size_t BucketOf(double seconds);

    std::array<std::uint64_t, kBuckets> buckets_{};
    std::size_t count_ = 0;
    double min_ = 0, max_ = 0;
};

// FrameStats: the per-frame CPU cost of a run, for --bench. CPU time of the whole process (every
// thread, so a software renderer's workers count) and not wall time, so that waiting for vsync or
// for events does not show up as cost.
#pragma once

#include <string>
#include <vector>

class FrameStats {
  public:
    // Process CPU time in seconds since some fixed point.
    static double CpuSeconds();

    void Add(double seconds) { samples_.push_back(seconds); }
    std::size_t Count() const { return samples_.size(); }
    // Nearest-rank percentile (0..100) of the samples; 0 when there are none.
    double Percentile(double percent) const;
    // "bench: N frames, median X ms, p99 Y ms"
    std::string Report() const;

  private:
    std::vector<double> samples_;
};

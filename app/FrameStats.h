// FrameStats: per-frame costs of a run, for --bench. The headline is the CPU time of the game's
// own thread per frame (simulation, layout and draw submission; waiting for vsync costs nothing).
// The process's CPU time (which adds a software renderer's worker threads) and the wall time
// per frame are reported beside it, since either can be the one that limits the frame rate.
#pragma once

#include <string>
#include <vector>

class FrameStats {
  public:
    // CPU time in seconds since some fixed point: of the whole process, or of the calling thread.
    static double CpuSeconds();
    static double ThreadCpuSeconds();
    static double WallSeconds();

    void Add(double seconds) { samples_.push_back(seconds); }
    std::size_t Count() const { return samples_.size(); }
    // Nearest-rank percentile (0..100) of the samples; 0 when there are none.
    double Percentile(double percent) const;
    // "<label>: N frames, median X ms, p99 Y ms"
    std::string Report(const char* label = "bench") const;

  private:
    std::vector<double> samples_;
};

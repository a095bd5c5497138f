// BenchReport: what --bench prints at the end of a run (and what bench/bare-loop prints, so that
// tools/bench.sh reads both the same way): per frame the CPU time of the game's thread and of the
// whole process, the wall time, the renderer's draws, triangles and texture bytes uploaded, and
// the heap allocations; once per run the wall-clock moment the first frame was shown, the peak
// resident memory, the longest frame at the start of the last scene loaded (a level start), and the
// time that scene loads took between frames.
//
// Work of the stand-in player (a script finding the object it taps, writing a screenshot) falls
// between BeginNotTheGame and EndNotTheGame: it is no cost of the game (a finger costs the game
// nothing), so its time is taken out of the frame's (thread, process and wall) and reported apart.
//
// Frames are told apart into all frames and steady ones: a steady frame is in the second half of
// the run and at least kSettleFrames after the last scene load, so loading and first-use work
// (shaders, atlases, pools filling up) are not counted against it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/FrameStats.h"

class BenchReport {
  public:
    // What the renderer did in one frame; -1: not counted by this renderer.
    struct RendererCounts {
        long draws = -1, triangles = -1, textureBytes = -1;
    };
    static constexpr long kSettleFrames = 60;
    // The window after a scene load in which its longest frame is looked for.
    static constexpr long kStartFrames = 60;

    // `allocations`: the process's running count of heap allocations (none: not counted).
    explicit BenchReport(std::uint64_t (*allocations)() = nullptr);
    ~BenchReport();

    // The costs of one frame, in seconds.
    struct Costs {
        double thread = 0, process = 0, wall = 0;
    };

    void BeginFrame();
    void EndFrame(RendererCounts renderer);
    const Costs& LastFrame() const { return last_; }
    void BeginNotTheGame();
    void EndNotTheGame();
    // A scene was loaded in the frame now running (or, between frames, the next one).
    void SceneLoaded();
    // Scene loads completed between frames took this long (with the GPU warm-up after them).
    void SceneLoadTook(double seconds);

    std::string Text() const;

    // Peak resident set of the process so far, in kB.
    static long PeakRssKilobytes();

  private:
    struct Frame {
        float wall = 0;
        long draws = -1, triangles = -1, textureBytes = -1;
        std::int64_t allocations = -1;
    };
    std::uint64_t (*allocations_)() = nullptr;
    std::unique_ptr<FrameStats> thread_, process_, wall_;
    std::unique_ptr<FrameStats> player_;  // the stand-in player's thread time, per frame it ran in
    double playerThreadStart_ = 0, playerWallStart_ = 0;
    Costs playerInFrame_;  // the stand-in player's share of the frame now running
    std::vector<Frame> frames_;
    double cpuStart_ = 0, threadStart_ = 0, wallStart_ = 0;
    std::uint64_t allocationsStart_ = 0;
    Costs last_;
    double firstFrameShown_ = 0;  // wall clock (seconds since the epoch)
    long lastLoadFrame_ = -1;
    int loads_ = 0;
    double lastLoadSeconds_ = 0, totalLoadSeconds_ = 0;
};

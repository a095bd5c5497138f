/*
 * Collects what the frames cost and turns it into the text for the end of a run. BeginFrame notes
 * the clocks and the allocation count; EndFrame takes the differences, less the time gathered
 * between BeginNotTheGame and EndNotTheGame, and keeps them in FrameStats histograms for
 * percentiles and in frames_ for the per-frame counters. SceneLoaded marks a frame index, from
 * which Text chooses the steady frames and the window after the last load.
 */
#include "app/BenchReport.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>

namespace {

double RealtimeSeconds() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class T>
T Median(std::vector<T> v) {
    // The lower median: of 4 values it takes index (4 - 1) / 2 = 1, the second smallest, so the
    // result is a value that really occurred. The vector is taken by copy because nth_element
    // reorders it.
    if (v.empty()) return T{};
    auto mid = v.begin() + static_cast<std::ptrdiff_t>((v.size() - 1) / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// "median M, max X per frame; steady: max S over N frames" for one counter, or "not counted".
template <class Get>
std::string CounterLine(const char* label, const std::vector<std::size_t>& all,
                        const std::vector<std::size_t>& steady, Get get) {
    std::vector<long long> values, steadyValues;
    // A negative value means the counter was not available in that frame; such frames are left out
    // rather than counted as zero.
    for (std::size_t i : all)
        if (get(i) >= 0) values.push_back(get(i));
    for (std::size_t i : steady)
        if (get(i) >= 0) steadyValues.push_back(get(i));
    char line[256];
    if (values.empty()) {
        std::snprintf(line, sizeof line, "bench %s: not counted\n", label);
        return line;
    }
    // max_element of an empty range may not be dereferenced. A run too short for steady frames
    // prints zeros "over 0".
    long long steadyMax =
        steadyValues.empty() ? 0 : *std::max_element(steadyValues.begin(), steadyValues.end());
    long long steadyMedian = steadyValues.empty() ? 0 : Median(steadyValues);
    std::snprintf(
        line, sizeof line,
        "bench %s: median %lld, max %lld per frame; steady frames: median %lld, max %lld over %zu\n", label,
        Median(values), *std::max_element(values.begin(), values.end()), steadyMedian, steadyMax,
        steadyValues.size());
    return line;
}

}  // namespace

BenchReport::BenchReport(std::uint64_t (*allocations)())
    : allocations_(allocations),
      thread_(std::make_unique<FrameStats>()),
      process_(std::make_unique<FrameStats>()),
      wall_(std::make_unique<FrameStats>()),
      player_(std::make_unique<FrameStats>()) {
    // Room for 65536 frames, about 18 minutes at 60 per second, before push_back has to move the
    // whole record in the middle of a run.
    frames_.reserve(1 << 16);
}

BenchReport::~BenchReport() = default;

long BenchReport::PeakRssKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BenchReport::BeginFrame() {
    cpuStart_ = FrameStats::CpuSeconds();
    threadStart_ = FrameStats::ThreadCpuSeconds();
    wallStart_ = FrameStats::WallSeconds();
    if (allocations_) allocationsStart_ = allocations_();
    playerInFrame_ = {};
}

// Pairs must not nest: there is one set of start times, which a second begin would overwrite.
void BenchReport::BeginNotTheGame() {
    playerThreadStart_ = FrameStats::ThreadCpuSeconds();
    playerWallStart_ = FrameStats::WallSeconds();
}

void BenchReport::EndNotTheGame() {
    // The player runs on the game's thread: its thread time is part of the process's too.
    const double thread = FrameStats::ThreadCpuSeconds() - playerThreadStart_;
    // Added up, since several pairs may fall into one frame.
    playerInFrame_.thread += thread;
    playerInFrame_.process += thread;
    playerInFrame_.wall += FrameStats::WallSeconds() - playerWallStart_;
}

void BenchReport::EndFrame(RendererCounts renderer) {
    Frame f;
    // Read before the bookkeeping below, so that allocations made by it do not count for this
    // frame.
    if (allocations_) f.allocations = static_cast<std::int64_t>(allocations_() - allocationsStart_);
    const Costs& p = playerInFrame_;
    const double wall = std::max(0.0, FrameStats::WallSeconds() - wallStart_ - p.wall);
    last_ = {std::max(0.0, FrameStats::ThreadCpuSeconds() - threadStart_ - p.thread),
             std::max(0.0, FrameStats::CpuSeconds() - cpuStart_ - p.process), wall};
    if (p.thread > 0 || p.wall > 0) player_->Add(p.thread);
    thread_->Add(last_.thread);
    process_->Add(last_.process);
    wall_->Add(wall);
    // Zero stands for "not yet set", so the first EndFrame alone takes the time.
    if (firstFrameShown_ == 0) firstFrameShown_ = RealtimeSeconds();
    f.wall = static_cast<float>(wall);
    f.draws = renderer.draws;
    f.triangles = renderer.triangles;
    f.textureBytes = renderer.textureBytes;
    frames_.push_back(f);
}

void BenchReport::SceneLoaded() {
    // The index that the running frame gets when EndFrame stores it: with 10 frames stored, the
    // load belongs to frame 10.
    lastLoadFrame_ = static_cast<long>(frames_.size());
}

void BenchReport::SceneLoadTook(double seconds) {
    ++loads_;
    lastLoadSeconds_ = seconds;
    totalLoadSeconds_ += seconds;
}

std::string BenchReport::Text() const {
    std::string out;
    out += thread_->Report("bench") + "\n";
    out += process_->Report("bench process cpu") + "\n";
    out += wall_->Report("bench wall") + "\n";
    out += player_->Report("bench stand-in player (taken out of the above)") + "\n";

    const std::size_t n = frames_.size();
    std::vector<std::size_t> all, steady;
    for (std::size_t i = 0; i < n; ++i) {
        all.push_back(i);
        // With 300 frames and the last load in frame 100, both conditions hold from frame 160 on,
        // which leaves 140 steady frames. Without a load the mark is -1 and the second condition
        // holds from frame 59.
        if (i >= n / 2 && static_cast<long>(i) >= lastLoadFrame_ + kSettleFrames) steady.push_back(i);
    }
    out += CounterLine("draws", all, steady, [&](std::size_t i) { return (long long)frames_[i].draws; });
    out +=
        CounterLine("triangles", all, steady, [&](std::size_t i) { return (long long)frames_[i].triangles; });
    out += CounterLine("texture bytes", all, steady,
                       [&](std::size_t i) { return (long long)frames_[i].textureBytes; });
    out += CounterLine("allocations", all, steady,
                       [&](std::size_t i) { return (long long)frames_[i].allocations; });

    char line[256];
    std::snprintf(line, sizeof line, "bench first frame shown: %.6f s since the epoch\n", firstFrameShown_);
    out += line;
    std::snprintf(line, sizeof line, "bench peak rss: %ld kB\n", PeakRssKilobytes());
    out += line;
    std::snprintf(line, sizeof line, "bench scene loads between frames: %d, the last %.3f ms, all %.3f ms\n",
                  loads_, lastLoadSeconds_ * 1000.0, totalLoadSeconds_ * 1000.0);
    out += line;
    if (n > 0) {
        std::vector<float> walls;
        for (const Frame& f : frames_) walls.push_back(f.wall);
        const std::size_t from = lastLoadFrame_ < 0 ? 0 : static_cast<std::size_t>(lastLoadFrame_);
        // The window starts with the load's own frame and ends early when the run does: a load in
        // frame 100 of 130 leaves 30 frames. A load marked after the last frame gives an empty
        // window and a longest frame of 0.
        const std::size_t to = std::min(n, from + kStartFrames);
        float longest = 0;
        for (std::size_t i = from; i < to; ++i) longest = std::max(longest, frames_[i].wall);
        std::snprintf(line, sizeof line,
                      "bench scene start: longest frame %.3f ms in the %zu frames from frame %zu (the last "
                      "scene load); median frame %.3f ms\n",
                      longest * 1000.0, to - from, from, Median(walls) * 1000.0);
        out += line;
    }
    return out;
}

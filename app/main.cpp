// office-hours: the game runner. Boots the core scene (or one scene given on the command line) and
// steps frames: backend events, scripted input, one engine frame, present, script bookkeeping.
//
// Exit codes: 0 the run ended as asked (or the window was closed), 1 a game, content or platform
// error escaped a frame, 2 a bad command line, 3 a bad script.
#include <stb/stb_image.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AllocationCounter.h"
#include "app/BenchReport.h"
#include "app/LevelEndWatch.h"
#include "app/MallocSettings.h"
#include "app/Modules.h"
#include "app/Options.h"
#include "app/Script.h"
#include "engine/analytics/Collector.h"
#include "engine/audio/AudioOutput.h"
#include "engine/backend/Backend.h"
#include "engine/core/Build.h"
#include "engine/core/Runtime.h"
#include "engine/io/Files.h"
#include "engine/reflect/Content.h"
#include "engine/render/FrameFile.h"
#include "game/progression/SaveGameSystem.h"

namespace {

constexpr const char* kProgram = "office-hours";
constexpr const char* kCoreScene = "scenes/Core.json";
// The main menu, which the core scene's level system loads as it wakes: read ahead with it.
constexpr const char* kMenuScene = "scenes/MainMenu.json";
constexpr const char* kIconPath = "art/app_icon.png";
// The won or lost screen stays up this long before --quit-after-level leaves.
constexpr double kLevelScreenSeconds = 1.0;
// A windowed frame never advances the clock by more than this (after a stall or a breakpoint).
constexpr double kMaxRealFrameSeconds = 0.25;

// A failure that ends the run with its own exit code.
struct ExitError {
    int code;
    std::string message;
};

void WriteScreenshot(Engine::Backend& backend, const std::string& path) {
    if (!backend.Renders())
        throw ExitError{1, "--screenshot: this backend does not render, so there is no frame"};
    // Written straight from the frame, a strip of rows at a time.
    if (backend.SaveFrame(path)) return;
    Engine::Image image;
    if (!backend.CaptureFrame(image) || image.width <= 0 || image.height <= 0)
        throw ExitError{1, "--screenshot: no frame could be read back"};
    if (!Engine::SavePng(image, path)) throw ExitError{1, "--screenshot: could not write " + path};
}

// Runs engine work. An error a hook let out (only under --strict) ends the run naming the object
// path, the component type and the hook it came from.
template <class Step>
void RunStrictly(Engine::Runtime& runtime, Step step) {
    const std::size_t before = runtime.hookErrors().Count();
    try {
        step();
    } catch (const std::exception& e) {
        if (runtime.hookErrors().Count() == before) throw;
        throw ExitError{1, "error in " + runtime.hookErrors().LastContext() + ": " + e.what()};
    }
}

// One frame.
void TickStrictly(Engine::Runtime& runtime, float dt) {
    RunStrictly(runtime, [&] { runtime.Tick(dt); });
}

// Completes the scene loads that the last frame (or the boot) asked for before the next frame
// starts: that frame's clock, Scenes and Starts rows, then the backend readies what the loaded
// scenes draw, with what their Start set up (a sprite or text chosen there is on the GPU before
// the first frame, not uploaded in it). A load is then the load's own cost (--bench reports it
// apart), and the first frame that shows a scene only draws it.
void LoadBetweenFrames(Engine::Runtime& runtime, Engine::Backend& backend, float dt, BenchReport* bench) {
    const auto start = std::chrono::steady_clock::now();
    RunStrictly(runtime, [&] { runtime.BeginTick(dt, Engine::FramePhase::Starts); });
    backend.PrepareScenes(runtime);
    if (bench)
        bench->SceneLoadTook(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// The game's icon from content, for the window; none (and no error) when it cannot be read.
Engine::Image LoadIcon() {
    Engine::Image icon;
    std::string path = Engine::Content::Resolve(kIconPath);
    if (path.empty()) return icon;
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) return icon;
    icon.width = w;
    icon.height = h;
    icon.rgba.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(pixels);
    return icon;
}

int Run(const Options& options) {
    if (!options.dataDir.empty()) Engine::Files::SetPersistentDataPath(options.dataDir);
    if (options.development) Engine::Build::SetDevelopment(*options.development);
    if (options.stage) SaveGameSystem::OverrideStage(*options.stage);
    Engine::Analytics::SetOptedOut(options.noAnalytics);

    std::unique_ptr<ScriptPlayer> script;
    if (!options.script.empty()) script = ScriptPlayer::Load(options.script);

    // The first scenes are read (parsed, their files decoded) on threads of their own while the
    // window and the GPU context open, which is most of the start; their loads take the result.
    RegisterGameModules();
    const Engine::Content::ReadAhead readAhead(options.scene.empty()
                                                   ? std::vector<std::string>{kCoreScene, kMenuScene}
                                                   : std::vector<std::string>{options.scene});

    Engine::BackendOptions backendOptions;
    backendOptions.headless = options.headless;
    const bool screenshots = !options.screenshot.empty() || (script && script->TakesScreenshots());
    backendOptions.render = !options.headless || screenshots;
    backendOptions.captureFrames = screenshots;
    backendOptions.width = options.width;
    backendOptions.height = options.height;
    if (const auto& r = options.safeArea) {
        backendOptions.safeLeft = (*r)[0];
        backendOptions.safeTop = (*r)[1];
        backendOptions.safeRight = options.width - (*r)[0] - (*r)[2];
        backendOptions.safeBottom = options.height - (*r)[1] - (*r)[3];
    }
    // A headless window is hidden: nobody sees its icon, whose picture is then not decoded.
    if (!options.headless) backendOptions.icon = LoadIcon();
    std::unique_ptr<Engine::Backend> backend;
    try {
        backend = Engine::CreateBackend(backendOptions);
    } catch (const std::exception& e) {
        throw ExitError{
            1, std::string(options.headless ? "cannot run headless: " : "cannot open the game window: ") +
                   e.what()};
    }

    Engine::Runtime runtime;
    Engine::Content::Install(runtime);
    // A component hook that throws is logged once and the frame goes on; --strict (the tests) stops.
    runtime.hookErrors().SetPolicy(options.strict ? Engine::HookErrors::Policy::Throw
                                                  : Engine::HookErrors::Policy::LogAndContinue);
    LevelEndWatch levelEnd(runtime);
    runtime.LoadScene(options.scene.empty() ? kCoreScene : options.scene, Engine::LoadSceneMode::Single);

    // Headless runs step a fixed time so that a run is exactly repeatable; a window follows the clock.
    const bool realTime = !options.dt && !options.headless;
    const double fixedDt = options.dt.value_or(1.0 / 60.0);
    // Measured only when asked for.
    std::unique_ptr<BenchReport> bench;
    if (options.bench || !options.frameTimes.empty()) {
        bench = std::make_unique<BenchReport>(OH_COUNTS_ALLOCATIONS ? &AllocationCounter::Count : nullptr);
        runtime.sceneLoaded.Add(
            [&bench](Engine::SceneHandle, Engine::LoadSceneMode) { bench->SceneLoaded(); });
        AllocationCounter::EnableBacktraces();
        AllocationCounter::Enable(true);
    }
    // Per-frame costs in order, for finding the hitches a median hides (the first frames of a level).
    std::vector<std::array<double, 3>> frameTimes;
    auto last = std::chrono::steady_clock::now();
    for (long frame = 0; !options.frames || frame < *options.frames; ++frame) {
        if (backend->IsSuspended()) {
            // Minimised or hidden: no frames and no sound until the window is back, and the clock
            // resumes where it stopped (the time away is not played).
            Engine::AudioOutput* audio = Engine::AudioOutput::TryCurrent();
            if (audio) audio->SetPaused(true);
            while (backend->IsSuspended() && backend->PollEvents()) backend->WaitForEvent();
            if (audio) audio->SetPaused(false);
            last = std::chrono::steady_clock::now();
        }
        double dt = fixedDt;
        if (realTime) {
            auto now = std::chrono::steady_clock::now();
            dt = std::min(std::chrono::duration<double>(now - last).count(), kMaxRealFrameSeconds);
            last = now;
        }

        if (runtime.HasPendingScenes())
            LoadBetweenFrames(runtime, *backend, static_cast<float>(dt), bench.get());
        if (bench) bench->BeginFrame();
        if (!backend->PollEvents()) break;
        if (script) {
            if (bench) bench->BeginNotTheGame();
            script->BeforeFrame(runtime, *backend, static_cast<float>(dt));
            if (bench) bench->EndNotTheGame();
        }
        TickStrictly(runtime, static_cast<float>(dt));
        backend->Present();
        if (script) {
            if (bench) bench->BeginNotTheGame();
            script->AfterFrame(runtime, *backend);
            if (bench) bench->EndNotTheGame();
        }
        if (bench) {
            const Engine::RenderStats stats = backend->LastRenderStats();
            BenchReport::RendererCounts counts;
            if (backend->Renders()) {
                counts.draws = stats.drawCalls;
                counts.triangles = static_cast<long>(stats.triangles);
                counts.textureBytes = static_cast<long>(stats.textureBytesUploaded);
            }
            bench->EndFrame(counts);
            if (!options.frameTimes.empty()) {
                const BenchReport::Costs& c = bench->LastFrame();
                frameTimes.push_back({c.thread, c.process, c.wall});
            }
        }

        levelEnd.AfterFrame(dt);
        if (options.quitAfterLevel && levelEnd.LevelEnded() &&
            levelEnd.SecondsSinceEnd() >= kLevelScreenSeconds)
            break;
    }

    if (!options.screenshot.empty()) WriteScreenshot(*backend, options.screenshot);
    if (!options.frameTimes.empty()) {
        std::FILE* f = std::fopen(options.frameTimes.c_str(), "w");
        if (!f) throw ExitError{1, "cannot write the frame times to " + options.frameTimes};
        std::fprintf(f, "frame,thread_ms,process_ms,wall_ms\n");
        for (std::size_t i = 0; i < frameTimes.size(); ++i)
            std::fprintf(f, "%zu,%.3f,%.3f,%.3f\n", i, frameTimes[i][0] * 1e3, frameTimes[i][1] * 1e3,
                         frameTimes[i][2] * 1e3);
        std::fclose(f);
    }
    if (bench) AllocationCounter::Enable(false);
    if (options.bench) {
        std::printf("%s", bench->Text().c_str());
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ApplyMallocSettings();
    // Before any thread exists: the driver reads it from the environment.
    Engine::RequestThreadedDriver();
    Options options;
    try {
        options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const OptionsError& e) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", kProgram, e.what(), kProgram);
        return 2;
    }
    if (!options.version.empty()) {
        std::printf("%s\n", options.version.c_str());
        return 0;
    }
    if (options.help) {
        std::printf("%s", UsageText(kProgram).c_str());
        return 0;
    }
    try {
        return Run(options);
    } catch (const ExitError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", kProgram, e.message.c_str());
        return e.code;
    } catch (const ScriptError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: script error: %s\n", kProgram, e.what());
        return 3;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: error: %s\n", kProgram, e.what());
        return 1;
    }
}

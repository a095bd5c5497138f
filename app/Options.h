// The game runner's command line: what to run (window or headless, which scene, how many frames at
// which frame time), where the save data lives, and what to record (screenshot, frame costs).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A command line the runner cannot use; the message says which flag and what it expects.
class OptionsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Options {
    std::string dataDir;                // --data-dir: persistent data directory (created if missing)
    std::optional<bool> development;    // --development / --release; unset: as built
    bool headless = false;              // --headless
    std::optional<long> frames;         // --frames: stop after this many frames
    std::optional<double> dt;           // --dt: fixed frame time in seconds
    std::optional<std::int32_t> stage;  // --stage: play from this stage
    bool quitAfterLevel = false;        // --quit-after-level
    std::string scene;                  // --scene: run only this scene instead of the core scene
    int width = 720, height = 1280;     // --size WxH
    // --safe-area X,Y,W,H: the part of the screen free of notches, in window pixels from the
    // top-left corner; unset: the whole screen (or what the platform says).
    std::optional<std::array<int, 4>> safeArea;
    std::string script;        // --script: scripted input
    std::string screenshot;    // --screenshot: PNG of the last frame at exit
    bool bench = false;        // --bench
    std::string frameTimes;    // --frame-times: one CSV line of costs per frame
    bool noAnalytics = false;  // --no-analytics: record and send nothing; delete the queue
    bool strict = false;       // --strict: the first error thrown by a component hook ends the run
    bool help = false;         // --help
    std::string version;       // --version: the text to print
};

// Flags take their value as the next argument or after '=' ("--frames 5", "--frames=5"). Unknown
// flags, stray arguments, flags given twice, missing or malformed values are OptionsErrors whose
// one-line message names the flag and what it expects. The parser and the help text come from one
// definition (CLI11), so --help always lists every flag.
Options ParseOptions(const std::vector<std::string>& arguments);

std::string UsageText(const std::string& program);

// Scripted play: timed input fed to the game from a text file, one command a line.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace Engine {
class Runtime;
class Backend;
}  // namespace Engine

// A script that cannot be read or run; the message names the line. The app exits with code 3.
class ScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class ScriptPlayer {
  public:
    virtual ~ScriptPlayer() = default;
    // Parses the file; throws ScriptError for unknown commands or bad arguments.
    static std::unique_ptr<ScriptPlayer> Load(const std::string& path);
    // Called once before each frame with that frame's time; queues the input due in it.
    // Throws ScriptError when a reference resolves to nothing.
    virtual void BeforeFrame(Engine::Runtime& runtime, Engine::Backend& backend, float dt) = 0;
    // Called after each frame (screenshots are taken here).
    virtual void AfterFrame(Engine::Runtime& runtime, Engine::Backend& backend) = 0;
    // True once every command has run.
    virtual bool Finished() const = 0;
    // True when the script takes screenshots, so the run must render even without a window.
    virtual bool TakesScreenshots() const { return false; }
};

// Scripted play, inside: the parsed commands, the player that turns them into queued input frame
// by frame, and the resolution of object references to points on screen.
//
// Script text, one command a line; `#` starts a comment; arguments are separated by spaces and
// may be double-quoted (for names with spaces). Coordinates are window pixels (origin top-left),
// durations seconds of frame time:
//   wait S                   let S seconds pass before the next command
//   down X Y | move X Y | up X Y
//   tap X Y                  down, then up in the next frame
//   hold X Y S               down, up once S seconds have passed (at the earliest the next frame)
//   drag X1 Y1 X2 Y2 S       down at 1, moves every frame over S seconds, up at 2
//   key NAME                 press, release in the next frame; keydown NAME, keyup NAME
//   mouse-move DX DY         relative mouse motion (window pixels, y down)
//   screenshot FILE          a PNG of the frame this line runs in
//   tap-ref REF | hold-ref REF S | drag-ref REF1 REF2 S
// A gesture's or key press's release has its frame to itself: the next command starts in the
// frame after it, so that code which polls the mouse button or key sees every press.
// REF is a field of a registered component type that references an object, with indices for
// arrays ("MainUIPrototype.workButton", "WhackASlackerGameView.slackerViews[2]"), or an object
// path in a loaded scene ("Canvas/GameWon/Continue"); the pointer goes to the centre of the
// object's rectangle on screen.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/Script.h"
#include "engine/core/Math.h"

namespace Engine {
class GameObject;
}

struct ScriptCommand {
    enum class Op {
        Wait,
        Down,
        Move,
        Up,
        Tap,
        Hold,
        Drag,
        Key,
        KeyDown,
        KeyUp,
        MouseMove,
        Screenshot,
        TapRef,
        HoldRef,
        DragRef
    };
    Op op = Op::Wait;
    int line = 0;
    std::vector<float> numbers;      // coordinates, then seconds, in the order written
    std::vector<std::string> words;  // key name, file name or references
};

struct Script {
    std::string file;
    std::vector<ScriptCommand> commands;
};

// Throws ScriptError "FILE:LINE: problem" for an unknown command or bad arguments.
Script ParseScript(const std::string& text, const std::string& file);

// The object a reference names in the loaded scenes; null with `problem` set when there is none.
Engine::GameObject* ResolveReference(const std::string& reference, std::string& problem);
// The window-pixel centre of an object's rectangle on screen: the providers registered with
// Engine::EventSystem::AddScreenRectProvider first, then the rect-transform layout, then the
// mesh renderers' bounds through the main camera.
std::optional<Engine::Vector2> WindowPointOf(const Engine::GameObject& object);

class ScriptedPlay final : public ScriptPlayer {
  public:
    explicit ScriptedPlay(Script script);
    void BeforeFrame(Engine::Runtime& runtime, Engine::Backend& backend, float dt) override;
    void AfterFrame(Engine::Runtime& runtime, Engine::Backend& backend) override;
    bool Finished() const override;
    bool TakesScreenshots() const override;

  private:
    // A command that spans frames (wait, tap, hold, drag, key).
    struct Active {
        const ScriptCommand* command;
        double start;
        long startFrame;
        Engine::Vector2 from, to;
        double seconds;
        long releaseFrame = 0;  // set once the release is queued
    };
    void Begin(const ScriptCommand& command);
    bool Continue(Active& active);
    Engine::Vector2 PointOf(const ScriptCommand& command, const std::string& reference) const;
    [[noreturn]] void Fail(const ScriptCommand& command, const std::string& problem) const;

    Script script_;
    std::size_t next_ = 0;
    double now_ = 0;
    long frame_ = 0;
    std::optional<Active> active_;
    std::vector<const ScriptCommand*> screenshots_;  // due after the current frame
};

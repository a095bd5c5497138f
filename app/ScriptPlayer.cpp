// Playing a script: each frame, the commands due are turned into queued input, in order.
#include "app/ScriptPlayer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/AllocationCounter.h"
#include "engine/backend/Backend.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputEvents.h"
#include "engine/render/FrameFile.h"

namespace {

using Op = ScriptCommand::Op;
using Engine::Input::PointerPhase;

// Frame times are sums of float steps: ten frames of 0.1 s make a second despite rounding.
constexpr double kTimeTolerance = 1e-5;

// Every pointer event the player makes goes through here with the same leading 0, so the downs,
// moves and ups of a gesture belong together. Positions are window pixels with y down.
void Pointer(PointerPhase phase, Engine::Vector2 position) {
    Engine::Input::QueuePointer({0, phase, position});
}

}  // namespace

// The whole file is read and parsed before anything is played, so a spelling mistake on the last
// line is reported here and not halfway through a run.
std::unique_ptr<ScriptPlayer> ScriptPlayer::Load(const std::string& path) {
    // A directory opens as a stream that reads nothing, which would play an empty script.
    std::error_code error;
    // The overload with an error code does not throw; a path that does not exist gives false and
    // is reported by the open check below.
    if (std::filesystem::is_directory(path, error))
        throw ScriptError(path + ": is a directory, not a script file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScriptError(path + ": cannot read the script file");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw ScriptError(path + ": cannot read the script file");
    return std::make_unique<ScriptedPlay>(ParseScript(text.str(), path));
}

// The player owns the script for its whole life. active_ and screenshots_ hold pointers to
// elements of script_.commands, so that vector must not be changed once playing has started.
ScriptedPlay::ScriptedPlay(Script script) : script_(std::move(script)) {}

void ScriptedPlay::Fail(const ScriptCommand& command, const std::string& problem) const {
    throw ScriptError(script_.file + ":" + std::to_string(command.line) + ": " + problem);
}

// The reference is resolved at the moment the command begins, and the result is a fixed point: an
// object that moves during a hold or drag is not followed.
Engine::Vector2 ScriptedPlay::PointOf(const ScriptCommand& command, const std::string& reference) const {
    // Finding the object by its path is the stand-in player's work, not the game's: a finger
    // costs the game nothing. What the tap then does is counted as ever.
    const AllocationCounter::Uncounted notTheGame;
    std::string problem;
    Engine::GameObject* object = ResolveReference(reference, problem);
    if (!object) Fail(command, "\"" + reference + "\" resolves to nothing: " + problem);
    std::optional<Engine::Vector2> point = WindowPointOf(*object);
    if (!point)
        Fail(command,
             "\"" + reference + "\" is the object \"" + object->Path() +
                 "\", which has no rectangle on screen (no ui rect, and no renderer the main camera sees)");
    return *point;
}

void ScriptedPlay::BeforeFrame(Engine::Runtime&, Engine::Backend&, float dt) {
    // Counting before anything else makes the first frame 1, which leaves 0 free to mean "no
    // release yet" in Active::releaseFrame.
    ++frame_;
    now_ += dt;
    // Runs as many commands as fit in this frame. Single events such as down, move and up follow
    // each other at once; the loop stops at a command that needs more frames, after a screenshot,
    // or at the end of the script.
    for (;;) {
        if (active_) {
            // A command begun in this same frame comes through here too on the next turn of the
            // loop. That lets "wait 0" finish at once, while a tap is held back because its press
            // was only just queued.
            if (!Continue(*active_)) break;
            active_.reset();
        }
        if (next_ >= script_.commands.size()) break;
        const ScriptCommand& command = script_.commands[next_++];
        Begin(command);
        // A screenshot shows the frame its line runs in: what follows starts in the next frame.
        if (command.op == Op::Screenshot) break;
    }
}

// Commands made of a single event queue it and return, leaving active_ empty. The ones that break
// out of the switch reach the last line and are carried on by Continue.
void ScriptedPlay::Begin(const ScriptCommand& c) {
    const auto& n = c.numbers;
    // The start time already includes this frame's dt. With frames of 0.1 s, "wait 0.5" begun in
    // frame 1 starts at 0.1 and is over at 0.6, so the next command begins in frame 6.
    Active a{&c, now_, frame_, {0, 0}, {0, 0}, 0};
    switch (c.op) {
        case Op::Wait:
            a.seconds = n[0];
            break;
        case Op::Down:
            Pointer(PointerPhase::Down, {n[0], n[1]});
            return;
        case Op::Move:
            Pointer(PointerPhase::Move, {n[0], n[1]});
            return;
        case Op::Up:
            Pointer(PointerPhase::Up, {n[0], n[1]});
            return;
        case Op::Tap:
        case Op::Hold:
            a.from = a.to = {n[0], n[1]};
            // A tap is a hold of zero seconds: its time is up at once, and only the rule that the
            // release needs a later frame delays it.
            a.seconds = c.op == Op::Hold ? n[2] : 0;
            Pointer(PointerPhase::Down, a.from);
            break;
        case Op::Drag:
            a.from = {n[0], n[1]};
            a.to = {n[2], n[3]};
            a.seconds = n[4];
            Pointer(PointerPhase::Down, a.from);
            break;
        case Op::TapRef:
        case Op::HoldRef:
            a.from = a.to = PointOf(c, c.words[0]);
            a.seconds = c.op == Op::HoldRef ? n[0] : 0;
            Pointer(PointerPhase::Down, a.from);
            break;
        case Op::DragRef:
            // Both ends are resolved before the press is queued, so a reference that fails does
            // not leave the pointer down. The duration is numbers[0] here because the references
            // are kept in words.
            a.from = PointOf(c, c.words[0]);
            a.to = PointOf(c, c.words[1]);
            a.seconds = n[0];
            Pointer(PointerPhase::Down, a.from);
            break;
        case Op::Key:
            Engine::Input::QueueKey(c.words[0], true);
            break;
        case Op::KeyDown:
        case Op::KeyUp:
            Engine::Input::QueueKey(c.words[0], c.op == Op::KeyDown);
            return;
        case Op::MouseMove:
            Engine::Input::QueueMouseMotion({n[0], n[1]});
            return;
        case Op::Screenshot:
            // Only noted here; the picture is taken in AfterFrame, once the frame has run.
            screenshots_.push_back(&c);
            return;
    }
    active_ = a;
}

// Returns true when the command is over and the next may begin. Gestures and keys take two steps:
// the release is queued and its frame recorded, then a later frame reports the end.
bool ScriptedPlay::Continue(Active& a) {
    // A tap begun in frame 5 is pressed in 5 and released in 6, and the next command begins in 7.
    if (a.releaseFrame) return frame_ > a.releaseFrame;
    const bool laterFrame = frame_ > a.startFrame;
    const bool timeUp = now_ >= a.start + a.seconds - kTimeTolerance;
    switch (a.command->op) {
        case Op::Wait:
            // A wait queues no release, so it ends in the very frame its time is up and the next
            // command starts there.
            return timeUp;
        case Op::Key:
            if (!laterFrame) return false;
            Engine::Input::QueueKey(a.command->words[0], false);
            break;
        case Op::Drag:
        case Op::DragRef:
            if (!laterFrame) return false;
            if (!timeUp) {
                // The divisor is above zero here: with a duration of 0 the time is already up and
                // this branch is not entered. A drag from x 0 to x 100 over 0.5 s in frames of 0.1
                // s moves to 20, 40, 60 and 80, then the fifth frame moves to 100 and releases.
                float u = static_cast<float>((now_ - a.start) / a.seconds);
                Pointer(PointerPhase::Move, a.from + (a.to - a.from) * std::clamp(u, 0.0f, 1.0f));
                return false;
            }
            // The last move puts the pointer exactly on the target before the release, even when
            // the duration is 0 and there were no moves on the way.
            Pointer(PointerPhase::Move, a.to);
            Pointer(PointerPhase::Up, a.to);
            break;
        default:  // tap and hold, by coordinates or by reference
            if (!laterFrame || !timeUp) return false;
            Pointer(PointerPhase::Up, a.to);
            break;
    }
    // Recording the frame and still returning false is what keeps the next command out of the
    // frame of the release.
    a.releaseFrame = frame_;
    return false;
}

void ScriptedPlay::AfterFrame(Engine::Runtime&, Engine::Backend& backend) {
    // The list is taken over and emptied first, so each request is handled once even if one of
    // them throws. The explicit clear is needed because a moved-from vector has no guaranteed
    // contents.
    auto due = std::move(screenshots_);
    screenshots_.clear();
    for (const ScriptCommand* c : due) {
        const std::string& file = c->words[0];
        Engine::Image image;
        if (!backend.Renders() || !backend.CaptureFrame(image) || image.width <= 0 || image.height <= 0)
            Fail(*c, "screenshot " + file + ": this run does not render, so there is no frame to save");
        // A failure to create the directory is not reported by itself; it shows up as the failed
        // save below.
        std::error_code ignored;
        std::filesystem::path parent = std::filesystem::path(file).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
        if (!Engine::SavePng(image, file)) Fail(*c, "screenshot " + file + ": the file could not be written");
    }
}

bool ScriptedPlay::Finished() const {
    // A gesture whose release is queued counts as finished, although Continue would hold the next
    // command back one more frame. A pending screenshot does not, so AfterFrame must run before a
    // script ending in one is done.
    return next_ >= script_.commands.size() && (!active_ || active_->releaseFrame) && screenshots_.empty();
}

bool ScriptedPlay::TakesScreenshots() const {
    // Looks at the whole script, not just what is left of it, so the answer is the same before the
    // first frame as at any later time.
    for (const ScriptCommand& c : script_.commands)
        if (c.op == ScriptCommand::Op::Screenshot) return true;
    return false;
}

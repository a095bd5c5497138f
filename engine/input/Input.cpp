// The raw input queue, the per-frame step of the input phase and the device queries.
#include "engine/input/Input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputEvents.h"
#include "engine/input/InputState.h"

namespace Engine::Input {

using Internal::QueuedInput;
using Internal::State;

namespace Internal {

namespace {

// Returns the target itself once it is within one step, so the value lands exactly on it instead
// of swinging around it.
float MoveTowards(float value, float target, float step) {
    if (std::fabs(target - value) <= step) return target;
    return value + (target > value ? step : -step);
}

// Two held keys of one side count once, and keys held on both sides cancel to 0.
float KeyTarget(const State& s, std::initializer_list<const char*> negative,
                std::initializer_list<const char*> positive) {
    auto held = [&](std::initializer_list<const char*> keys) {
        return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return s.keysHeld.count(k) > 0; });
    };
    return (held(positive) ? 1.0f : 0.0f) - (held(negative) ? 1.0f : 0.0f);
}

// Keyboard axes as players expect them: a short ramp instead of a jump, and no slow crossing
// of zero when the direction flips.
void StepAxis(float& value, float target, float dt) {
    // With a target of 1, a value of -0.6 restarts from 0. Letting go gives a target of 0, which
    // skips this and ramps back.
    if (target != 0 && value * target < 0) value = 0;
    value = MoveTowards(value, target, kKeyAxisRate * dt);
}

void SetMouseButton(State& s, int button, bool down) {
    if (button < 0 || button >= kMouseButtons) return;
    // Only a real change sets an edge flag, so a press reported both as a pointer event and as a
    // button event counts once.
    if (s.mouseHeld[button] == down) return;
    s.mouseHeld[button] = down;
    (down ? s.mouseDown : s.mouseUp)[button] = true;
}

void ApplyKey(State& s, const std::string& key, bool down) {
    if (down) {
        if (!s.keysHeld.insert(key).second) return;  // a platform key repeat
        s.keysDown.insert(key);
        // Runs only for a fresh press: holding escape does not release a lock that is set again
        // meanwhile.
        if (key == "escape") s.lock = CursorLockMode::None;
    } else {
        // A release of a key not known to be held is dropped, so keysUp lists only keys whose
        // press was seen.
        if (s.keysHeld.erase(key) == 0) return;
        s.keysUp.insert(key);
    }
}

// Clears the previous frame's edges, then replays the queue in arrival order; the held sets carry
// over. A key pressed and released within one frame ends up in both keysDown and keysUp but not in
// keysHeld, so GetKey misses it while GetKeyDown reports it.
void StepFrame(Runtime& runtime, State& s) {
    s.keysDown.clear();
    s.keysUp.clear();
    s.mouseDown.fill(false);
    s.mouseUp.fill(false);
    s.frameMotion = {0, 0};

    // Handlers may queue more input; that belongs to the next frame.
    // The two lists trade places, so that their memory stays between frames.
    s.reading.clear();
    // The list must be empty before the swap, because it becomes the new queue; otherwise old
    // events would be replayed.
    s.reading.swap(s.queue);
    s.anyInput = !s.reading.empty();
    float now = static_cast<float>(runtime.clock().unscaledTime());
    for (const QueuedInput& e : s.reading) {
        switch (e.kind) {
            case QueuedInput::Kind::Pointer:
                // Pointer 0 doubles as mouse button 0. The button is updated before the event is
                // delivered, so handlers already see its new state.
                if (e.pointer.pointerId == 0 && e.pointer.phase != PointerPhase::Move)
                    SetMouseButton(s, 0, e.pointer.phase == PointerPhase::Down);
                ProcessPointer(s, e.pointer, now);
                break;
            case QueuedInput::Kind::Key:
                ApplyKey(s, e.key, e.down);
                break;
            case QueuedInput::Kind::MouseButton:
                SetMouseButton(s, e.button, e.down);
                break;
            case QueuedInput::Kind::MouseMotion:
                s.frameMotion += e.delta;
                break;
            // Its presence in the list has already set anyInput, which is its whole effect.
            case QueuedInput::Kind::Activity:
                break;
        }
    }

    // The vertical axis runs against the queued motion: a positive y delta gives a negative "Mouse
    // Y".
    s.mouseAxes = {s.frameMotion.x * kMouseAxisPerPixel, -s.frameMotion.y * kMouseAxisPerPixel};
    float dt = runtime.clock().unscaledDeltaTime();
    // The axes step after the whole queue is read, so a key pressed this frame starts its ramp at
    // once. Pointer handlers called from the loop above still read last frame's axes.
    StepAxis(s.horizontal, KeyTarget(s, {"a", "left"}, {"d", "right"}), dt);
    StepAxis(s.vertical, KeyTarget(s, {"s", "down"}, {"w", "up"}), dt);
}

}  // namespace

State& StateOf(Runtime& runtime) {
    State& s = runtime.Service<State>();
    // The flag limits each runtime to one hook. A second would run StepFrame again in the same
    // frame and wipe the edges the first had just recorded.
    if (!s.installed) {
        s.installed = true;
        Runtime* rt = &runtime;
        s.hook = runtime.AddHook(FramePhase::Input, [rt] { StepFrame(*rt, rt->Service<State>()); });
    }
    return s;
}

State& Current() {
    return StateOf(Runtime::Current());
}

// Used by the queries: unlike Current, it adds no hook and gives null when no runtime is running,
// which they answer with 0, false or None.
State* TryCurrent() {
    Runtime* rt = Runtime::TryCurrent();
    return rt ? rt->TryService<State>() : nullptr;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is required, since std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace Internal

// ---------------------------------------------------------------- queue

void QueuePointer(const RawPointerEvent& event) {
    QueuedInput q;
    q.kind = QueuedInput::Kind::Pointer;
    q.pointer = event;
    Internal::Current().queue.push_back(q);
}

void QueueKey(const std::string& key, bool down) {
    QueuedInput q;
    q.kind = QueuedInput::Kind::Key;
    // Keys are stored in lower case here and looked up in lower case by KeyIn, so "Space" and
    // "space" are the same key.
    q.key = Internal::LowerCase(key);
    q.down = down;
    Internal::Current().queue.push_back(std::move(q));
}

void QueueMouseMotion(Vector2 delta) {
    QueuedInput q;
    q.kind = QueuedInput::Kind::MouseMotion;
    q.delta = delta;
    Internal::Current().queue.push_back(q);
}

void QueueMouseButton(int button, bool down) {
    QueuedInput q;
    q.kind = QueuedInput::Kind::MouseButton;
    q.button = button;
    q.down = down;
    Internal::Current().queue.push_back(q);
}

// Checks for a runtime first, so it can be called with none running and then does nothing.
void QueueActivity() {
    Runtime* runtime = Runtime::TryCurrent();
    if (!runtime) return;
    QueuedInput q;
    q.kind = QueuedInput::Kind::Activity;
    Internal::StateOf(*runtime).queue.push_back(q);
}

// ---------------------------------------------------------------- queries

void Install(Runtime& runtime) {
    Internal::StateOf(runtime);
}

namespace {

enum class AxisId { Horizontal, Vertical, MouseX, MouseY };

// Names must match exactly, including case. Callers parse before looking for the state, so an
// unknown name throws even when no runtime is running.
AxisId ParseAxis(std::string_view name) {
    if (name == "Horizontal") return AxisId::Horizontal;
    if (name == "Vertical") return AxisId::Vertical;
    if (name == "Mouse X") return AxisId::MouseX;
    if (name == "Mouse Y") return AxisId::MouseY;
    throw ArgumentError("Input axis " + std::string(name) + " is not set up.", "axisName");
}

const char* ButtonKey(std::string_view name) {
    if (name == "Jump") return "space";
    throw ArgumentError("Input button " + std::string(name) + " is not set up.", "buttonName");
}

float Sign(float v) {
    return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f);
}

// The member pointer picks the held, down or up set, so one lookup serves the key and button
// queries.
bool KeyIn(const std::set<std::string> State::*set, std::string_view key) {
    const State* s = Internal::TryCurrent();
    return s && (s->*set).count(Internal::LowerCase(key)) > 0;
}

bool MouseIn(const std::array<bool, Internal::kMouseButtons> State::*buttons, int button) {
    const State* s = Internal::TryCurrent();
    // The range test must precede the indexing; a button outside the array reads as not pressed.
    return s && button >= 0 && button < Internal::kMouseButtons && (s->*buttons)[button];
}

}  // namespace

float GetAxis(std::string_view axisName) {
    AxisId id = ParseAxis(axisName);
    const State* s = Internal::TryCurrent();
    if (!s) return 0;
    switch (id) {
        case AxisId::Horizontal:
            return s->horizontal;
        case AxisId::Vertical:
            return s->vertical;
        case AxisId::MouseX:
            return s->mouseAxes.x;
        case AxisId::MouseY:
            return s->mouseAxes.y;
    }
    return 0;
}

float GetAxisRaw(std::string_view axisName) {
    AxisId id = ParseAxis(axisName);
    const State* s = Internal::TryCurrent();
    if (!s) return 0;
    auto held = [&](const char* a, const char* b) {
        return (s->keysHeld.count(a) || s->keysHeld.count(b)) ? 1.0f : 0.0f;
    };
    switch (id) {
        case AxisId::Horizontal:
            // Works from the held keys instead of the ramped value, so it jumps straight to -1, 0
            // or 1; "d" and "a" together give 0.
            return Sign(held("d", "right") - held("a", "left"));
        case AxisId::Vertical:
            return Sign(held("w", "up") - held("s", "down"));
        case AxisId::MouseX:
            return s->mouseAxes.x;
        case AxisId::MouseY:
            return s->mouseAxes.y;
    }
    return 0;
}

bool GetButton(std::string_view buttonName) {
    return KeyIn(&State::keysHeld, ButtonKey(buttonName));
}
bool GetButtonDown(std::string_view buttonName) {
    return KeyIn(&State::keysDown, ButtonKey(buttonName));
}
bool GetButtonUp(std::string_view buttonName) {
    return KeyIn(&State::keysUp, ButtonKey(buttonName));
}

bool GetKey(std::string_view key) {
    return KeyIn(&State::keysHeld, key);
}
bool GetKeyDown(std::string_view key) {
    return KeyIn(&State::keysDown, key);
}
bool GetKeyUp(std::string_view key) {
    return KeyIn(&State::keysUp, key);
}

bool GetMouseButton(int button) {
    return MouseIn(&State::mouseHeld, button);
}
bool GetMouseButtonDown(int button) {
    return MouseIn(&State::mouseDown, button);
}
bool GetMouseButtonUp(int button) {
    return MouseIn(&State::mouseUp, button);
}

Vector3 mousePosition() {
    if (!Internal::TryCurrent()) return {0, 0, 0};
    // A pressed pointer takes precedence over the last one that moved. ProcessPointer has already
    // flipped y, so the origin is bottom-left.
    Vector2 p = EventSystem::PrimaryPointerPosition();
    return {p.x, p.y, 0};
}

bool AnyInputThisFrame() {
    const State* s = Internal::TryCurrent();
    return s && s->anyInput;
}

// Ignores case, like the key queries. QueueKey does not consult this list, so a name missing here
// can still be queued and queried.
bool IsKeyName(std::string_view key) {
    static const std::set<std::string, std::less<>> names = [] {
        std::set<std::string, std::less<>> n = {
            "space",    "return",     "escape",      "backspace", "tab",        "delete",   "insert",
            "home",     "end",        "pageup",      "pagedown",  "left",       "right",    "up",
            "down",     "left shift", "right shift", "left ctrl", "right ctrl", "left alt", "right alt",
            "left gui", "right gui",  "capslock",    "-",         "=",          "[",        "]",
            "\\",       ";",          "'",           ",",         ".",          "/",        "`"};
        for (char c = 'a'; c <= 'z'; ++c) n.insert(std::string(1, c));
        for (char c = '0'; c <= '9'; ++c) {
            n.insert(std::string(1, c));
            n.insert(std::string("keypad ") + c);
        }
        // Covers "f1" to "f12".
        for (int i = 1; i <= 12; ++i) n.insert("f" + std::to_string(i));
        for (const char* k : {"keypad enter", "keypad +", "keypad -", "keypad *", "keypad /", "keypad ."})
            n.insert(k);
        return n;
    }();
    return names.count(Internal::LowerCase(key)) > 0;
}

}  // namespace Engine::Input

namespace Engine::Cursor {

CursorLockMode lockState() {
    const Input::Internal::State* s = Input::Internal::TryCurrent();
    return s ? s->lock : CursorLockMode::None;
}

void SetLockState(CursorLockMode mode) {
    // Takes effect at once instead of going through the queue, so an escape press still waiting
    // there releases the lock at the next input step.
    Input::Internal::Current().lock = mode;
}

}  // namespace Engine::Cursor

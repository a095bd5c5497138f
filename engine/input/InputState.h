// Internal to engine/input: the per-runtime state that the device queries, the pointer event
// system and the raw input queue share, and the frame step that turns the queue into state.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputEvents.h"
#include "engine/input/PointerEvents.h"

namespace Engine {
class Runtime;
}

namespace Engine::Input::Internal {

struct QueuedInput {
    enum class Kind { Pointer, Key, MouseButton, MouseMotion, Activity };
    Kind kind = Kind::Pointer;
    RawPointerEvent pointer;
    std::string key;
    int button = 0;
    bool down = false;
    Vector2 delta{0, 0};
};

// One pointer (the mouse, or a finger) as the event system follows it between events.
struct PointerTrack {
    bool pressed = false;
    Vector2 position{0, 0};  // screen pixels
    Ref<GameObject> press;   // gets up and click: the down handler, or else the click handler
    Ref<GameObject> drag;    // gets the drag notifications once the threshold is passed
    PointerEventData data;   // handed to every handler of this pointer, as platforms do
};

inline constexpr int kMouseButtons = 3;

struct State {
    bool installed = false;
    EventToken hook = 0;
    std::vector<QueuedInput> queue;
    std::vector<QueuedInput> reading;  // the queue of the frame being stepped

    std::map<int, PointerTrack> pointers;
    Vector2 lastPointerPosition{0, 0};  // of the latest pointer event, any pointer

    std::set<std::string> keysHeld, keysDown, keysUp;
    std::array<bool, kMouseButtons> mouseHeld{}, mouseDown{}, mouseUp{};
    Vector2 frameMotion{0, 0};  // collected while the frame's queue is read (window pixels)
    Vector2 mouseAxes{0, 0};    // "Mouse X", "Mouse Y" of the current frame
    float horizontal = 0, vertical = 0;
    bool anyInput = false;  // the current frame's queue held something

    CursorLockMode lock = CursorLockMode::None;
};

// The state of `runtime`, hooked into its Input phase on first use.
State& StateOf(Runtime& runtime);
// The current runtime's state (throws MissingObjectError when no runtime runs).
State& Current();
// The current runtime's state when there is a runtime; never installs anything.
State* TryCurrent();

// Pointer event system: one raw pointer event, delivered to the handlers it concerns.
void ProcessPointer(State& state, const RawPointerEvent& raw, float now);

std::string LowerCase(std::string_view text);

}  // namespace Engine::Input::Internal

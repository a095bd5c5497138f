// Input devices as game code reads them: named axes and buttons, keys by name, mouse buttons and
// the mouse position. The state changes once per frame, in the runtime's Input phase, from what
// the backend (or a script) queued before the frame; "Down" and "Up" queries are true during the
// one frame in which the change happened.
//
// Axes: "Horizontal" (a/d, left/right) and "Vertical" (s/w, down/up) ramp towards -1, 0 or 1 at
// a fixed rate per second of unscaled time and snap to 0 when the direction reverses;
// "Mouse X" and "Mouse Y" are the frame's mouse motion, scaled (y up). Button: "Jump" (space).
// Unknown axis or button names are an ArgumentError (a typo in game code); unknown keys read as
// never pressed.
#pragma once

#include <string_view>

#include "engine/core/Math.h"

namespace Engine {
class Runtime;
}

namespace Engine::Input {

// Makes sure the input phase of `runtime` is hooked up. Optional: the first queued event or
// query of the current runtime does the same.
void Install(Runtime& runtime);

float GetAxis(std::string_view axisName);
float GetAxisRaw(std::string_view axisName);  // -1, 0 or 1 for keys; the mouse axes unsmoothed

bool GetButton(std::string_view buttonName);
bool GetButtonDown(std::string_view buttonName);
bool GetButtonUp(std::string_view buttonName);

// Keys by SDL name, case-insensitive ("space", "a", "escape", "left", "left shift").
bool GetKey(std::string_view key);
bool GetKeyDown(std::string_view key);
bool GetKeyUp(std::string_view key);

// 0 left, 1 right, 2 middle.
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);

// Screen position (bottom-left origin) of the mouse, or of the first touch; z is 0.
Vector3 mousePosition();

// True during a frame whose input queue held anything: a pointer, key, mouse button or motion
// event, or a sign of the player the platform reported with QueueActivity (a wheel turn, a window
// event). For code that eases off while nobody plays, such as a lower frame rate on a still screen.
bool AnyInputThisFrame();

// Whether `key` is a key name the input module knows (scripts are checked against these).
bool IsKeyName(std::string_view key);

// Units of the mouse axes per window pixel of motion.
inline constexpr float kMouseAxisPerPixel = 0.1f;
// Rate of the keyboard axes, units per second, towards the pressed direction and back to rest.
inline constexpr float kKeyAxisRate = 3.0f;

}  // namespace Engine::Input

// Raw input as the backend (or a script) reports it. The input module turns these into pointer
// events for widgets, key edges and axes once per frame, in its Input phase.
// Positions are window pixels with the origin at the top-left corner.
#pragma once

#include <string>

#include "engine/core/Math.h"

namespace Engine::Input {

enum class PointerPhase { Down, Move, Up };

struct RawPointerEvent {
    int pointerId = 0;  // the mouse is pointer 0 (as is the first finger); each other finger has its own id
    PointerPhase phase = PointerPhase::Move;
    Vector2 position{0, 0};
};

void QueuePointer(const RawPointerEvent& event);
// Key names as SDL spells them, lower-case ("space", "a", "left", "escape").
void QueueKey(const std::string& key, bool down);
// Relative mouse motion in window pixels (y down), as the platform reports it for every mouse
// move, also while the cursor is locked. It drives the "Mouse X" and "Mouse Y" axes.
void QueueMouseMotion(Vector2 delta);
// Mouse buttons (0 left, 1 right, 2 middle). The left button also follows pointer 0 going down
// and up, so a backend may report it either way, or both.
void QueueMouseButton(int button, bool down);
// A sign of the player that the input module has no query for (a wheel turn, another mouse button,
// the window moved, resized, focused or uncovered): it only makes AnyInputThisFrame true. Dropped
// when no runtime is current, as the platform reports some of these before the game runs.
void QueueActivity();

}  // namespace Engine::Input

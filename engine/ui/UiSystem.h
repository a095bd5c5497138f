// The user interface as a whole: every root canvas walked in draw order. The same walk builds
// the frame's 2-D triangles and answers pointer ray casts, so what is hit is what is seen.
// RegisterPasses plugs the module into the renderer (an overlay pass), the pointer event system
// (a raycaster) and the screen-rectangle lookup; RegisterUiModule calls it once.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/input/PointerEvents.h"
#include "engine/render/DrawList2D.h"

namespace Engine::UI {

namespace UiSystem {

// Sort orders of UI hits start here, so that widgets are always in front of 3-D hits.
constexpr float kSortOrderBase = 1.0e6f;

// Appends the frame's UI (every root canvas, back to front) for the current screen, leaving out
// what the screen of the given pixel size would not show.
void BuildDrawList(DrawList2D& out, Vector2 screenSize);
// The same for the current Screen size.
void BuildDrawList(DrawList2D& out);
void RegisterPasses();
// Every widget under the screen point that catches pointer input, in draw order; later entries
// are in front and have larger sort orders.
void Raycast(Vector2 screenPosition, std::vector<RaycastResult>& out);

}  // namespace UiSystem
}  // namespace Engine::UI

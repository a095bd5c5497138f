// Where widgets are on screen. A widget's rectangle is worked out from its rect transform and
// those of its ancestors up to the root Canvas, whose rectangle is the whole screen.
//
// Local space of a widget: reference pixels with the origin at its pivot (x right, y up), turned
// and scaled by its transform. Screen space: pixels with the origin at the bottom-left corner.
// Screen-space canvases ignore the camera arguments (kept for world-space canvases to come).
#pragma once

#include <array>
#include <optional>

#include "engine/core/Math.h"

namespace Engine {

class Camera;
class Canvas;
class GameObject;
class RectTransform;

// A widget's placement: local-to-screen matrix and its rectangle in local space.
struct UiFrame {
    Matrix4 localToScreen{1};
    Rect rect{};  // local space, relative to the pivot
    Canvas* canvas = nullptr;
};

namespace RectTransformUtility {

// The root canvas of an object (the top-most Canvas among it and its ancestors), or null.
Canvas* RootCanvas(const GameObject& object);
// The placement of an object under a canvas; nothing when it is under none.
std::optional<UiFrame> FrameOf(const GameObject& object);
// The frame of a canvas's own object: the whole screen in reference pixels.
UiFrame CanvasFrame(Canvas& canvas);
// The frame of `child` inside its parent's frame.
UiFrame ChildFrame(const UiFrame& parent, const GameObject& child);

// The rectangle in the widget's local space (origin at the pivot); empty when not under a canvas.
Rect GetRect(const RectTransform& rect);
// Screen corners: bottom-left, top-left, top-right, bottom-right.
std::array<Vector2, 4> GetScreenCorners(const RectTransform& rect);
// The screen-aligned box around the widget.
std::optional<Rect> ScreenRect(const GameObject& object);

// Maps a screen point into the widget's local space (origin at its pivot). False when the widget
// is under no canvas or its transform cannot be inverted (scaled to zero).
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                        Vector2& localPoint);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                  const Camera* camera = nullptr);

// World space of a screen-space canvas is the screen itself: pixels from the bottom-left corner,
// z = 0 on the canvas plane. So the world point under a screen point on a widget's plane is the
// screen point; false when the widget is under no canvas or its transform cannot be inverted.
bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                        Vector3& worldPoint);
// Where the widget's pivot is in that world space; nothing when it is under no canvas.
std::optional<Vector3> PivotWorldPosition(const RectTransform& rect);
// Moves the widget (through its anchoredPosition) so that its pivot lands on `worldPoint`'s x and
// y. False, and nothing moves, when it is under no canvas or a transform cannot be inverted.
bool MovePivotToWorldPosition(RectTransform& rect, Vector3 worldPoint);

}  // namespace RectTransformUtility
}  // namespace Engine

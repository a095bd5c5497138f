// The pointer event system's vocabulary: the event record handed to widgets, the handler
// interfaces a component implements to receive pointer notifications, and the ray cast over
// everything that can be hit (user-interface raycasters register themselves here).
//
// Screen positions are pixels with the origin at the bottom-left corner of the screen (y up),
// the same space as Screen::safeArea(). Raw window input (top-left origin) is converted on entry.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace Engine {

class GameObject;

struct PointerEventData {
    int pointerId = 0;
    Vector2 position{0, 0};       // current screen position
    Vector2 delta{0, 0};          // movement since the previous event of this pointer
    Vector2 pressPosition{0, 0};  // where the pointer went down
    bool dragging = false;
    GameObject* pointerPress = nullptr;  // the object that received the down, if any
    GameObject* pointerDrag = nullptr;   // the object that received the begin drag, if any
    float clickTime = 0;
};

struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

struct RaycastResult {
    GameObject* gameObject = nullptr;
    // Larger is nearer the viewer: raycasters report their draw order here (later drawn = in front).
    float sortOrder = 0;
};

namespace EventSystem {

// A raycaster appends the objects under a screen position that catch pointer input.
using Raycaster = std::function<void(Vector2 screenPosition, std::vector<RaycastResult>& out)>;
EventToken AddRaycaster(Raycaster raycaster);
void RemoveRaycaster(EventToken token);

// Every hit under the position, front-most first, cast afresh.
std::vector<RaycastResult> RaycastAll(Vector2 screenPosition);

// The front-most hit under the position that is still active, or null. While a pointer event is
// being delivered, a question about that event's own position is answered from the one cast the
// event made, shared by the event system and every handler it calls (the hits that a handler
// deactivated or destroyed since are passed over); any other position, or any call outside
// delivery, casts afresh.
GameObject* FrontHit(Vector2 screenPosition);

// Screen position of the primary pointer (the mouse, or the first touch).
Vector2 PrimaryPointerPosition();

// Drag threshold in pixels (a few millimetres at the display's density).
float DragThresholdPixels();

}  // namespace EventSystem
}  // namespace Engine

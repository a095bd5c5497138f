/*
 * Checks each pointer event before invoking the matching callback list. A begin claims the drag
 * through isDragging and pointerID, moves pass only while it is held, and the end releases it.
 */
#include "game/core/InputView.h"

#include "engine/reflect/TypeRegistry.h"

bool InputView::GetIsPointerHovering() const {
    return Engine::EventSystem::FrontHit(Engine::EventSystem::PrimaryPointerPosition()) == gameObject();
}

void InputView::HandleBeginDrag(Engine::PointerEventData& e) {
    if (isDragging || !GetIsPointerHovering()) return;
    // State is set before the callbacks run, so they already see the drag as begun.
    isDragging = true;
    pointerID = e.pointerId;
    OnBeginDrag.Invoke(e);
}

void InputView::HandleDrag(Engine::PointerEventData& e) {
    if (isDragging && GetIsPointerHovering()) OnDrag.Invoke(e);
}

void InputView::HandleEndDrag(Engine::PointerEventData& e) {
    // Hovering is not required here: a release outside the widget must still clear isDragging, or
    // HandleBeginDrag would refuse every later drag.
    if (e.pointerId != pointerID) return;
    isDragging = false;
    OnEndDrag.Invoke(e);
}

void InputView::HandlePointerClick(Engine::PointerEventData& e) {
    if (GetIsPointerHovering()) OnPointerClick.Invoke(e);
}

void InputView::HandlePointerDown(Engine::PointerEventData& e) {
    if (GetIsPointerHovering()) OnPointerDown.Invoke(e);
}

void InputView::HandlePointerUp(Engine::PointerEventData& e) {
    if (GetIsPointerHovering()) OnPointerUp.Invoke(e);
}

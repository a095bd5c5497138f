/*
 * Finds the calendar cell under the pointer at each drag step and at release, and raises the
 * matching events. The only state kept between steps is hovering, which lets UpdateTouch notice
 * the step on which the pointer leaves the cells.
 */
#include "game/minigames/calendar/CalendarInputView.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/core/InputView.h"

void CalendarInputView::Awake() {
    auto* input = Engine::FindFirstObjectByType<InputView>();
    if (!input) throw Engine::MissingObjectError(ToString() + " did not find a InputView in scene");
    input->OnDrag.Add(this, [this](Engine::PointerEventData& e) { UpdateTouch(e); });
    input->OnEndDrag.Add(this, [this](Engine::PointerEventData& e) { ReleaseTouch(e); });
}

CalendarSlotView* CalendarInputView::GetHoverSlot(Engine::Vector2 screenPosition) {
    Engine::Camera* camera = Engine::Camera::main();
    if (!camera) return nullptr;
    Engine::RaycastHit hit;
    if (!Engine::Physics::Raycast(camera->ScreenPointToRay(screenPosition), hit)) return nullptr;
    // A collider that is not a cell counts as off the grid.
    return hit.collider->gameObject()->GetComponent<CalendarSlotView>();
}

void CalendarInputView::UpdateTouch(Engine::PointerEventData& e) {
    if (CalendarSlotView* slot = GetHoverSlot(e.position)) {
        hovering = true;
        OnSlotHover.Invoke(slot->IDay(), slot->ISlot());
        return;
    }
    // Cleared at once, so OnEndHover is raised on the first step off the cells and not on the
    // following ones.
    if (hovering) {
        hovering = false;
        OnEndHover.Invoke();
    }
    OnDrag.Invoke(e.position);
}

void CalendarInputView::ReleaseTouch(Engine::PointerEventData& e) {
    // The cell is looked up afresh at the release position. It is reported before the end events,
    // so a listener can place the appointment before those events reset the preview.
    if (CalendarSlotView* slot = GetHoverSlot(e.position)) OnSlotReleased.Invoke(slot->IDay(), slot->ISlot());
    hovering = false;
    OnEndHover.Invoke();
    OnEndDrag.Invoke();
}

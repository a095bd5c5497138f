/*
 * Forwards presses and releases to the bound game. Awake needs an InputView in the scene and
 * throws without one. The handlers read the target at each event and ignore the event while it is
 * null.
 */
#include "game/minigames/assign_tasks/AssignTasksInputView.h"

#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"
#include "game/core/InputView.h"

void AssignTasksInputView::Awake() {
    auto* input = Engine::FindFirstObjectByType<InputView>();
    if (!input) throw Engine::MissingObjectError(ToString() + " did not find a InputView in scene");
    AutoBind();
    input->OnPointerDown.Add(this, [this](Engine::PointerEventData&) {
        if (AssignTasksGame* game = target.get()) game->StartAssigning();
    });
    input->OnPointerUp.Add(this, [this](Engine::PointerEventData&) {
        if (AssignTasksGame* game = target.get()) game->StopAssigning();
    });
}

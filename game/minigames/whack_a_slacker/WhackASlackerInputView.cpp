/*
 * Listens to the scene's InputView and follows each click from camera to ray, collider, cubicle
 * view and worker. A missing link ends the chain quietly, so a tap on empty space does nothing.
 */
#include "game/minigames/whack_a_slacker/WhackASlackerInputView.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "game/core/InputView.h"
#include "game/minigames/whack_a_slacker/SlackerView.h"

void WhackASlackerInputView::Awake() {
    auto* input = Engine::FindFirstObjectByType<InputView>();
    // Fails on waking, since without an InputView no tap would ever reach HandleClick.
    if (!input) throw Engine::MissingObjectError(ToString() + " did not find a InputView in scene");
    input->OnPointerClick.Add(this, [this](Engine::PointerEventData& e) { HandleClick(e); });
}

void WhackASlackerInputView::HandleClick(Engine::PointerEventData& e) {
    Engine::Camera* camera = Engine::Camera::main();
    if (!camera) return;  // nothing is on screen to be tapped
    Engine::RaycastHit hit;
    // Just one hit is examined, so another collider in front of a cubicle blocks the tap.
    if (!Engine::Physics::Raycast(camera->ScreenPointToRay(e.position), hit)) return;
    // The colliders sit on the cubicle's parts; the view is on the cubicle itself.
    auto* view = hit.collider->gameObject()->GetComponentInParent<SlackerView>();
    if (!view) return;
    // The target is null until the cubicle has been paired with its worker.
    if (Slacker* slacker = view->Target()) slacker->Wake();
}

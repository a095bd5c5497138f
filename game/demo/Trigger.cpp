/*
 * Breaks the pane through the helper shared with UseArea, then requests its own object's
 * destruction.
 */
#include "game/demo/Trigger.h"

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/effects/ShatterableGlass.h"
#include "engine/physics/Collider.h"
#include "game/demo/UseArea.h"

using namespace Engine;

void Trigger::OnTriggerEnter(Collider& other) {
    // A pending destroy request means the zone has already fired, so further entries are ignored.
    if (IsDestroyRequested() || !other.gameObject()->CompareTag("Player")) return;
    ShatterPaneAtCentre(Glass);
    Destroy(gameObject());
}

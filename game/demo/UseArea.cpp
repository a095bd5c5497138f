/*
 * The enter and exit events of objects tagged "Player" keep a flag, and Use() reads it to decide
 * whether the pane breaks.
 */
#include "game/demo/UseArea.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/effects/ShatterableGlass.h"
#include "engine/physics/Collider.h"

using namespace Engine;

void ShatterPaneAtCentre(const Ref<ShatterableGlass>& glass) {
    // The point (0, 0) is the pane's centre, and the direction is the pane's own, wherever the
    // player stands.
    if (ShatterableGlass* pane = glass.get()) pane->Shatter(Vector2(0, 0), pane->transform()->forward());
}

void UseArea::Use() {
    if (PlayerIsHere) ShatterPaneAtCentre(Glass);
}

void UseArea::OnTriggerEnter(Collider& other) {
    if (other.gameObject()->CompareTag("Player")) PlayerIsHere = true;
}

void UseArea::OnTriggerExit(Collider& other) {
    if (other.gameObject()->CompareTag("Player")) PlayerIsHere = false;
}

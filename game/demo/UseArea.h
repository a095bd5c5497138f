// UseArea: a trigger zone in which the use key (E, through Player) breaks a pane: Use() shatters
// Glass at its centre along the pane's forward direction while the player stands in the zone.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/effects/ShatterableGlass.h"
#include "engine/reflect/Fields.h"

class UseArea : public Engine::Component {
  public:
    bool PlayerIsHere = false;
    Engine::Ref<Engine::ShatterableGlass> Glass;

    static void Describe(Engine::Fields<UseArea>& f) { f("Glass", &UseArea::Glass); }

    void Use();

    void OnTriggerEnter(Engine::Collider& other) override;
    void OnTriggerExit(Engine::Collider& other) override;
};

// Breaks `glass` as the use key and the one-shot zones do: at the pane's centre, along its forward
// direction; nothing when the pane is gone.
void ShatterPaneAtCentre(const Engine::Ref<Engine::ShatterableGlass>& glass);

// Trigger: a one-shot zone. When the player walks in, Glass breaks (as UseArea.Use would) and
// the zone's object is destroyed, pane or no pane.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/effects/ShatterableGlass.h"
#include "engine/reflect/Fields.h"

class Trigger : public Engine::Component {
  public:
    Engine::Ref<Engine::ShatterableGlass> Glass;

    static void Describe(Engine::Fields<Trigger>& f) { f("Glass", &Trigger::Glass); }

    void OnTriggerEnter(Engine::Collider& other) override;
};

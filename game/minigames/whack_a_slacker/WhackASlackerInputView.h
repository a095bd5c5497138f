// WhackASlackerInputView: turns a tap into a wake-up. The tap's screen point is cast as a ray from
// the main camera into the physics scene; when the first collider hit belongs to a cubicle (an
// object with a SlackerView, or any part under one), that cubicle's worker wakes. Taps come from the level's
// InputView.
#pragma once

#include "engine/core/Component.h"
#include "engine/input/PointerEvents.h"

class WhackASlackerInputView : public Engine::Component {
  public:
    void HandleClick(Engine::PointerEventData& e);

    void Awake() override;
};

// SlingshotInputView: a tap anywhere on the level's InputView releases the shot. In development
// builds it also adds the bar-logging debug view (SlingshotGameDebugView) to its object, so the
// shipped level carries none.
#pragma once

#include "engine/input/PointerEvents.h"
#include "game/core/View.h"
#include "game/minigames/slingshot/SlingshotGame.h"

class SlingshotInputView : public View<SlingshotGame> {
  public:
    void HandleClick(Engine::PointerEventData& e);

    void Awake() override;
};

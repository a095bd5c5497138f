// CalendarInputView: turns the drags on the level's InputView into calendar notifications. Each
// drag step casts a ray from the main camera through the pointer into the physics scene: over a
// cell (a collider with a CalendarSlotView) it raises OnSlotHover with the cell's day and slot;
// elsewhere it raises OnDrag with the screen position, after OnEndHover when the step has just left
// the cells. A drag's end raises OnSlotReleased over a cell, then OnEndHover and OnEndDrag. Taps,
// presses and releases without a drag are not used.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/input/PointerEvents.h"
#include "game/minigames/calendar/CalendarSlotView.h"

class CalendarInputView : public Engine::Component {
  public:
    Engine::Event<std::int32_t, std::int32_t> OnSlotHover;     // day, slot
    Engine::Event<std::int32_t, std::int32_t> OnSlotReleased;  // day, slot
    Engine::Event<Engine::Vector2> OnDrag;                     // screen position in pixels
    Engine::Event<> OnEndHover;
    Engine::Event<> OnEndDrag;

    bool IsHovering() const { return hovering; }

    void UpdateTouch(Engine::PointerEventData& e);
    void ReleaseTouch(Engine::PointerEventData& e);
    // The cell under a screen position, if any.
    static CalendarSlotView* GetHoverSlot(Engine::Vector2 screenPosition);

    void Awake() override;

  private:
    bool hovering = false;
};

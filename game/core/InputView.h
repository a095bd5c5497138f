// InputView: a relay on a widget that receives the pointer event system's notifications and
// passes them, filtered, to the callback lists that the minigames' input components append to.
// Drag, click, down and up are passed on only while the pointer is over this very widget (not a
// child, nothing in front); a drag is owned by the pointer that began it, and its end is passed
// on whenever that pointer's id matches, hovering or not.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/input/PointerEvents.h"
#include "engine/reflect/Fields.h"

// The pointer interfaces' methods carry the same names as InputView's public callback lists, and
// a class cannot have both; InputView answers them through these differently named hooks.
class InputViewPointerHandlers : public Engine::IPointerDownHandler,
                                 public Engine::IPointerUpHandler,
                                 public Engine::IPointerClickHandler,
                                 public Engine::IBeginDragHandler,
                                 public Engine::IDragHandler,
                                 public Engine::IEndDragHandler {
  public:
    void OnPointerDown(Engine::PointerEventData& e) final { HandlePointerDown(e); }
    void OnPointerUp(Engine::PointerEventData& e) final { HandlePointerUp(e); }
    void OnPointerClick(Engine::PointerEventData& e) final { HandlePointerClick(e); }
    void OnBeginDrag(Engine::PointerEventData& e) final { HandleBeginDrag(e); }
    void OnDrag(Engine::PointerEventData& e) final { HandleDrag(e); }
    void OnEndDrag(Engine::PointerEventData& e) final { HandleEndDrag(e); }

  protected:
    virtual void HandlePointerDown(Engine::PointerEventData& e) = 0;
    virtual void HandlePointerUp(Engine::PointerEventData& e) = 0;
    virtual void HandlePointerClick(Engine::PointerEventData& e) = 0;
    virtual void HandleBeginDrag(Engine::PointerEventData& e) = 0;
    virtual void HandleDrag(Engine::PointerEventData& e) = 0;
    virtual void HandleEndDrag(Engine::PointerEventData& e) = 0;
};

class InputView : public Engine::Component, public InputViewPointerHandlers {
  public:
    using PointerCallbacks = Engine::Event<Engine::PointerEventData&>;

    PointerCallbacks OnDrag;
    PointerCallbacks OnBeginDrag;
    PointerCallbacks OnEndDrag;
    PointerCallbacks OnPointerClick;
    PointerCallbacks OnPointerDown;
    PointerCallbacks OnPointerUp;
    bool isDragging = false;     // a drag accepted by this relay is in progress
    std::int32_t pointerID = 0;  // pointer id of the last accepted drag

    // True when the front-most hit at the primary pointer is this widget's own object. The
    // answer follows the pointer within one frame's events: inside a pointer event it is that
    // event's one cast, shared by every handler; outside, each call casts afresh.
    bool GetIsPointerHovering() const;

    static void Describe(Engine::Fields<InputView>& f) {
        f("isDragging", &InputView::isDragging);
        f("pointerID", &InputView::pointerID);
    }

  protected:
    void HandlePointerDown(Engine::PointerEventData& e) override;
    void HandlePointerUp(Engine::PointerEventData& e) override;
    void HandlePointerClick(Engine::PointerEventData& e) override;
    void HandleBeginDrag(Engine::PointerEventData& e) override;
    void HandleDrag(Engine::PointerEventData& e) override;
    void HandleEndDrag(Engine::PointerEventData& e) override;
};

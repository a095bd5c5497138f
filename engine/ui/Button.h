// Button: calls its click listeners when tapped. While pressed it dips to 95 % of its size and
// tints its target graphic; when not interactable it shows the disabled colour, does not dip and
// ignores taps.
//
//   button->onClick.AddListener([] { ... });
//   button->onClick.AddListener(this, [this] { ... });  // dropped once `this` is destroyed
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/input/PointerEvents.h"
#include "engine/reflect/Fields.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {

class ButtonClickedEvent : public Event<> {
  public:
    EventToken AddListener(Handler handler) { return Add(std::move(handler)); }
    EventToken AddListener(const Object* owner, Handler handler) { return Add(owner, std::move(handler)); }
    void RemoveListener(EventToken token) { Remove(token); }
    void RemoveAllListeners() { Clear(); }
};

class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
  public:
    bool interactable = true;
    // The graphic that shows the state; the Graphic on the same object when unset.
    Ref<Graphic> targetGraphic;
    Color pressedColor{0.9f, 0.9f, 0.9f, 1};          // tint while pressed
    Color disabledColor = Color::FromHex("#B9B3C2");  // replaces the colour when not interactable
    float pressedScale = 0.95f;

    ButtonClickedEvent onClick;

    static void Describe(Fields<Button>& f);

    bool IsInteractable() const { return interactable; }
    void SetInteractable(bool value);
    bool isPressed() const { return pressed_; }
    // The scale the button shows at now (pressedScale while pressed and interactable, else 1).
    float visualScale() const;

    void Awake() override;
    void OnDisable() override;
    void LateUpdate() override;

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;
    // Clicks from code (scripts, keyboard): the same rule as a tap.
    void Press();

    // Raised after the listeners of every click of any button in the current runtime, for what
    // all buttons share (the click sound).
    static Event<>& AnyClick();

  private:
    void ApplyLook();
    bool pressed_ = false;
    int pressPointer_ = -1;
};

}  // namespace Engine::UI

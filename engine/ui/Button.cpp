/*
 * Turns pointer events into a pressed state and click callbacks, and shows that state on the
 * target graphic. Handlers update the press fields, then call ApplyLook, which works out colour
 * and tint afresh from the current state. Pointer clicks and clicks from code meet in Press.
 */
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine::UI {

void Button::Describe(Fields<Button>& f) {
    f("interactable", &Button::interactable);
    f("targetGraphic", &Button::targetGraphic);
    f("pressedColor", &Button::pressedColor);
    f("disabledColor", &Button::disabledColor);
    f("pressedScale", &Button::pressedScale);
}

void Button::Awake() {
    if (targetGraphic.IsUnset()) targetGraphic = GetComponent<Graphic>();
    ApplyLook();
}

void Button::SetInteractable(bool value) {
    interactable = value;
    // Forgetting the press keeps the pressed look from coming back if the button is enabled again
    // mid-hold.
    if (!interactable) pressed_ = false;
    ApplyLook();
}

float Button::visualScale() const {
    return pressed_ && interactable ? pressedScale : 1.0f;
}

void Button::ApplyLook() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    if (!interactable) {
        g->SetColorOverride(disabledColor);
        // White undoes a pressed tint, which would otherwise stay on along with the disabled
        // colour.
        g->SetTint({1, 1, 1, 1});
    } else {
        g->SetColorOverride(std::nullopt);
        g->SetTint(pressed_ ? pressedColor : Color{1, 1, 1, 1});
    }
}

void Button::OnDisable() {
    pressed_ = false;
    pressPointer_ = -1;
    ApplyLook();
}

// `interactable` is a plain field that code may set directly; the look follows each frame.
void Button::LateUpdate() {
    if (!interactable) pressed_ = false;
    ApplyLook();
}

void Button::OnPointerDown(PointerEventData& e) {
    if (!interactable) return;
    pressed_ = true;
    pressPointer_ = e.pointerId;
    ApplyLook();
}

void Button::OnPointerUp(PointerEventData& e) {
    // The latest pointer to go down owns the press: with pressPointer_ 0, a release by pointer 1
    // changes nothing.
    if (pressPointer_ >= 0 && e.pointerId != pressPointer_) return;
    pressed_ = false;
    pressPointer_ = -1;
    ApplyLook();
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

void Button::Press() {
    // Checked here because OnPointerClick forwards clicks unchecked.
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.Invoke();
    AnyClick().Invoke();
}

namespace {
struct AnyClickEvent {
    Event<> event;
};
}  // namespace

Event<>& Button::AnyClick() {
    return Runtime::Current().Service<AnyClickEvent>().event;
}

}  // namespace Engine::UI

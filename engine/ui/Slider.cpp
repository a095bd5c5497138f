/*
 * Keeps a value within a range, shows it by moving the anchors of a fill and a handle, and turns
 * pointer positions back into values. Setters clean the value before storing it and then refresh
 * the visuals. The visuals are derived from the value on every late update as well, so anchors set
 * elsewhere on the fill or handle do not last.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/RectTransformUtility.h"

OH_ENUM_NAMES(Engine::UI::SliderDirection, {"LeftToRight", Engine::UI::SliderDirection::LeftToRight},
              {"RightToLeft", Engine::UI::SliderDirection::RightToLeft},
              {"BottomToTop", Engine::UI::SliderDirection::BottomToTop},
              {"TopToBottom", Engine::UI::SliderDirection::TopToBottom});

namespace Engine::UI {

void Slider::Describe(Fields<Slider>& f) {
    f("value", &Slider::value);
    f("minValue", &Slider::minValue);
    f("maxValue", &Slider::maxValue);
    f("wholeNumbers", &Slider::wholeNumbers);
    f("interactable", &Slider::interactable);
    f("direction", &Slider::direction);
    f("fillRect", &Slider::fillRect);
    f("handleRect", &Slider::handleRect);
}

float Slider::Sanitize(float v) const {
    // The bounds are put in order first because clamp needs low before high, and a slider may have
    // minValue above maxValue.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::SetValueWithoutNotify(float v) {
    value = Sanitize(v);
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    float old = value;
    SetValueWithoutNotify(v);
    // Compared after cleaning, so with whole numbers a move from 3 to 3.2 rounds back to 3 and
    // raises no event.
    if (value != old) onValueChanged.Invoke(value);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero; it shows as the start of the slider.
    if (maxValue == minValue) return 0;
    // A range written backwards works too: from 10 to 0, the value 7 gives (7 - 10) / (0 - 10) =
    // 0.3.
    return Clamp01((Sanitize(value) - minValue) / (maxValue - minValue));
}

void Slider::Awake() {
    UpdateVisuals();
}
void Slider::OnEnable() {
    UpdateVisuals();
}
void Slider::LateUpdate() {
    // Picks up writes made straight to the public fields, which raise no event.
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis =
        (direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft) ? 0 : 1;
    if (RectTransform* fill = fillRect.get()) {
        Vector2 mn(0, 0), mx(1, 1);
        // At 0.25 the fill spans anchors 0 to 0.25, or 0.75 to 1 when reversed. The other axis
        // stays stretched from 0 to 1.
        if (reverse)
            mn[axis] = 1 - t;
        else
            mx[axis] = t;
        fill->anchorMin = mn;
        fill->anchorMax = mx;
    }
    if (RectTransform* handle = handleRect.get()) {
        Vector2 mn(0, 0), mx(1, 1);
        // Equal anchors on the sliding axis pin the handle to a point, so it keeps its own size
        // there.
        mn[axis] = mx[axis] = reverse ? 1 - t : t;
        handle->anchorMin = mn;
        handle->anchorMax = mx;
    }
}

void Slider::SetFromPointer(Vector2 screenPosition) {
    // The handle's parent is the area it slides in; without a handle, the fill's parent or the
    // slider itself.
    RectTransform* area = nullptr;
    if (RectTransform* h = handleRect.get(); h && h->parent())
        area = dynamic_cast<RectTransform*>(h->parent());
    if (!area)
        if (RectTransform* f = fillRect.get(); f && f->parent())
            area = dynamic_cast<RectTransform*>(f->parent());
    if (!area) area = dynamic_cast<RectTransform*>(transform());
    if (!area) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, screenPosition, nullptr, local))
        return;
    Rect r = RectTransformUtility::GetRect(*area);
    int axis =
        (direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft) ? 0 : 1;
    float size = axis == 0 ? r.width : r.height;
    if (size <= 0) return;
    // Local points are measured from the pivot, so the near edge is subtracted. In an area 200
    // wide with r.x at -100, a press at 50 gives 150 / 200 = 0.75, which a reversed direction
    // turns into 0.25.
    float t = Clamp01(((axis == 0 ? local.x - r.x : local.y - r.y)) / size);
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    // A press alone already moves the slider, with no drag needed. The interactable flag holds
    // back pointer input only; SetValue from code still works.
    if (interactable) SetFromPointer(e.position);
}
void Slider::OnBeginDrag(PointerEventData& e) {
    if (interactable) SetFromPointer(e.position);
}
void Slider::OnDrag(PointerEventData& e) {
    if (interactable) SetFromPointer(e.position);
}

}  // namespace Engine::UI

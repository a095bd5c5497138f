// Slider: a value shown as a handle on a track (and optionally a fill), draggable by pointer.
//
// Layout as usual: the slider's object holds the track; `fillRect` stretches from the start of
// its parent to the value; `handleRect` sits at the value inside its parent (the slide area).
// Setting `value` directly is allowed: the handle follows at the end of the frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/input/PointerEvents.h"
#include "engine/reflect/Fields.h"

namespace Engine::UI {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Component, public IPointerDownHandler, public IBeginDragHandler, public IDragHandler {
  public:
    float value = 0;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    bool interactable = true;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;

    Event<float> onValueChanged;

    static void Describe(Fields<Slider>& f);

    // Clamps (and rounds for whole numbers); notifies onValueChanged when the value changes.
    void SetValue(float v);
    // Sets without notifying.
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * Clamp01(t)); }

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

    void OnPointerDown(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

    // Moves the fill and handle anchors to the current value.
    void UpdateVisuals();

  private:
    float Sanitize(float v) const;
    void SetFromPointer(Vector2 screenPosition);
};

}  // namespace Engine::UI

// The authored fields of the core's transforms. They are declared in engine/core, which knows
// nothing of fields, and listed here, where the field machinery lives.
#include "engine/core/Transform.h"
#include "engine/reflect/Fields.h"

namespace Engine {

void Transform::Describe(Fields<Transform>& f) {
    f("localPosition", &Transform::localPosition, {"position"});
    f("localEulerAngles", &Transform::localRotation, {"rotation"});
    f("localScale", &Transform::localScale, {"scale"});
}

void RectTransform::Describe(Fields<RectTransform>& f) {
    f("anchorMin", &RectTransform::anchorMin);
    f("anchorMax", &RectTransform::anchorMax);
    f("pivot", &RectTransform::pivot);
    f("anchoredPosition", &RectTransform::anchoredPosition, {"position"});
    f("sizeDelta", &RectTransform::sizeDelta, {"size"});
    f("localEulerAngles", &RectTransform::localRotation, {"rotation"});
    f("localScale", &RectTransform::localScale, {"scale"});
    f("localPosition", &RectTransform::localPosition);
}

}  // namespace Engine

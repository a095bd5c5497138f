// The properties of the engine core that clips animate: transforms, user-interface rectangles and
// objects' active flags.
#include "engine/anim/AnimationBindings.h"
#include "engine/core/Transform.h"

namespace Engine {

// Each registration ties a component and property name, the pair a clip's curve carries, to code
// that reads and writes the value. PoseBinder looks the pair up with AnimationBindings::Find.
void RegisterCoreAnimationBindings() {
    using B = AnimationBindings;
    B::RegisterVector3<Transform>(
        "Transform", "localPosition", [](Transform& t) { return t.localPosition; },
        [](Transform& t, const Vector3& v) { t.localPosition = v; });
    B::RegisterVector3<Transform>(
        "Transform", "localScale", [](Transform& t) { return t.localScale; },
        [](Transform& t, const Vector3& v) { t.localScale = v; });
    // Built by hand to set holdUnanimatedChannels. Several angle triples can describe one
    // rotation, so PoseBinder::Write starts from the captured rest angles instead of reading them
    // back. With rest (10, 20, 0) and a curve on z alone, each write passes (10, 20, z).
    B::Binding euler;
    euler.component = "Transform";
    euler.property = "localEulerAngles";
    euler.channels = {"x", "y", "z"};
    euler.holdUnanimatedChannels = true;
    // get and set cast to Transform unchecked, so they must be handed the object that find
    // returned.
    euler.find = [](GameObject& o) -> Object* { return o.transform(); };
    // The order x, y, z matches the channel names above; the fourth component is padding that set
    // drops.
    euler.get = [](Object& o, const std::string&) {
        return Vector4(static_cast<Transform&>(o).localEulerAngles(), 0);
    };
    euler.set = [](Object& o, const std::string&, const Vector4& v) {
        static_cast<Transform&>(o).SetLocalEulerAngles(Vector3(v));
    };
    B::Register(std::move(euler));

    B::RegisterVector2<RectTransform>(
        "RectTransform", "anchoredPosition", [](RectTransform& r) { return r.anchoredPosition; },
        [](RectTransform& r, const Vector2& v) { r.anchoredPosition = v; });
    B::RegisterVector2<RectTransform>(
        "RectTransform", "sizeDelta", [](RectTransform& r) { return r.sizeDelta; },
        [](RectTransform& r, const Vector2& v) { r.sizeDelta = v; });
    B::RegisterVector2<RectTransform>(
        "RectTransform", "anchorMin", [](RectTransform& r) { return r.anchorMin; },
        [](RectTransform& r, const Vector2& v) { r.anchorMin = v; });
    B::RegisterVector2<RectTransform>(
        "RectTransform", "anchorMax", [](RectTransform& r) { return r.anchorMax; },
        [](RectTransform& r, const Vector2& v) { r.anchorMax = v; });
    B::RegisterVector2<RectTransform>(
        "RectTransform", "pivot", [](RectTransform& r) { return r.pivot; },
        [](RectTransform& r, const Vector2& v) { r.pivot = v; });

    // Reads the object's own flag but writes through SetActive, so a write can run other code in
    // the middle of PoseBinder::Write.
    B::RegisterBool<GameObject>(
        "GameObject", "active", [](GameObject& o) { return o.activeSelf(); },
        [](GameObject& o, bool active) { o.SetActive(active); });
}

}  // namespace Engine

// AnimationBindings: what animation clips can animate. A clip curve names a component type and a
// property ("Transform" "localPosition.y"); the animation module needs no knowledge of rendering
// or user-interface types, because the properties come from the types themselves:
//
// - Every described field (see engine/reflect/Fields.h) of a registered component type whose value
//   the animator can blend: float (animated as "<key>"), Vector2/3/4 (channels x, y[, z[, w]]),
//   Color (r, g, b, a), Quaternion (Euler degrees, channels x, y, z) and bool (an on/off value).
//   The key is the field's name or one of its aliases, so "Transform" animates "localPosition.x",
//   "localEulerAngles.y" and "localScale.z", and "RectTransform" "anchoredPosition.y".
// - "enabled" of every registered component type, and "active" of "GameObject" (on/off values).
// - Properties that are not fields register here, from the registration function of the module
//   that owns them. A family of named properties (a material's "_Color0", "_Level") registers
//   under a prefix: RegisterNamedColor with prefix "material" lets curves animate
//   "material._Color0.a", RegisterNamedFloat "material._Level" (see engine/anim/BindingsRender.cpp).
//   A registered property is found before a field of the same key.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class AnimationBindings {
  public:
    // One animatable property of a component type, with up to four float channels.
    struct Binding {
        std::string component;  // type name as written in clips: "Transform", "Image", "GameObject"
        std::string property;   // "localPosition"; for a named family the prefix ("material")
        bool named = false;     // a family: curves write "<property>.<name>[.<channel>]"
        // Channel names ("x", "y", "z"): curves animate "<property>.x". Empty: the property is
        // one value, animated as "<property>" itself (in channel 0).
        std::vector<std::string> channels;
        // An on/off value: curves are sampled as steps (the value of the latest key) and the
        // setter receives 1 or 0 (blended value >= 0.5).
        bool discrete = false;
        // Channels that no curve animates are written with the value captured when the property
        // was bound, instead of the current value. For rotations as Euler angles, whose read-back
        // from a quaternion need not return the angles written.
        bool holdUnanimatedChannels = false;
        // The target on an object (a component, or the object itself); null when it has none.
        std::function<Object*(GameObject&)> find;
        // Read and write the property; `name` is the member of a named family, else empty.
        std::function<Vector4(Object& target, const std::string& name)> get;
        std::function<void(Object& target, const std::string& name, const Vector4& value)> set;
    };

    // A curve's property resolved against the registry.
    struct Match {
        const Binding* binding = nullptr;
        std::string name;  // member of a named family, else empty
        int channel = 0;
    };

    // Adds a binding for a property that is not a described field, or replaces the one with the
    // same component, property and kind.
    static void Register(Binding binding);
    static std::optional<Match> Find(std::string_view component, std::string_view property);
    static bool HasComponent(std::string_view component);
    // The curve property names a component accepts ("localPosition.x", "material.<name>.r"), for
    // error messages. Fields are listed under their names, not their aliases.
    static std::vector<std::string> PropertyNames(std::string_view component);
    static std::vector<std::string> ComponentNames();

    // --- typed helpers; T is found on the object with GetComponent<T>()
    template <class T>
    static void RegisterFloat(std::string component, std::string property, std::function<float(T&)> get,
                              std::function<void(T&, float)> set) {
        Register(Make<T>(
            std::move(component), std::move(property), {}, false,
            [get](T& t, const std::string&) { return Vector4(get(t), 0, 0, 0); },
            [set](T& t, const std::string&, const Vector4& v) { set(t, v.x); }));
    }
    template <class T>
    static void RegisterBool(std::string component, std::string property, std::function<bool(T&)> get,
                             std::function<void(T&, bool)> set) {
        Binding b = Make<T>(
            std::move(component), std::move(property), {}, false,
            [get](T& t, const std::string&) { return Vector4(get(t) ? 1.0f : 0.0f, 0, 0, 0); },
            [set](T& t, const std::string&, const Vector4& v) { set(t, v.x >= 0.5f); });
        b.discrete = true;
        Register(std::move(b));
    }
    template <class T>
    static void RegisterColor(std::string component, std::string property, std::function<Color(T&)> get,
                              std::function<void(T&, const Color&)> set) {
        Register(Make<T>(
            std::move(component), std::move(property), {"r", "g", "b", "a"}, false,
            [get](T& t, const std::string&) { return get(t).ToVector(); },
            [set](T& t, const std::string&, const Vector4& v) {
                set(t, Color{v.x, v.y, v.z, v.w});
            }));
    }
    template <class T>
    static void RegisterVector2(std::string component, std::string property, std::function<Vector2(T&)> get,
                                std::function<void(T&, const Vector2&)> set) {
        Register(Make<T>(
            std::move(component), std::move(property), {"x", "y"}, false,
            [get](T& t, const std::string&) { return Vector4(get(t), 0, 0); },
            [set](T& t, const std::string&, const Vector4& v) { set(t, Vector2(v)); }));
    }
    template <class T>
    static void RegisterVector3(std::string component, std::string property, std::function<Vector3(T&)> get,
                                std::function<void(T&, const Vector3&)> set) {
        Register(Make<T>(
            std::move(component), std::move(property), {"x", "y", "z"}, false,
            [get](T& t, const std::string&) { return Vector4(get(t), 0); },
            [set](T& t, const std::string&, const Vector4& v) { set(t, Vector3(v)); }));
    }
    template <class T>
    static void RegisterNamedFloat(std::string component, std::string prefix,
                                   std::function<float(T&, const std::string&)> get,
                                   std::function<void(T&, const std::string&, float)> set) {
        Register(Make<T>(
            std::move(component), std::move(prefix), {}, true,
            [get](T& t, const std::string& n) { return Vector4(get(t, n), 0, 0, 0); },
            [set](T& t, const std::string& n, const Vector4& v) { set(t, n, v.x); }));
    }
    template <class T>
    static void RegisterNamedColor(std::string component, std::string prefix,
                                   std::function<Color(T&, const std::string&)> get,
                                   std::function<void(T&, const std::string&, const Color&)> set) {
        Register(Make<T>(
            std::move(component), std::move(prefix), {"r", "g", "b", "a"}, true,
            [get](T& t, const std::string& n) { return get(t, n).ToVector(); },
            [set](T& t, const std::string& n, const Vector4& v) {
                set(t, n, Color{v.x, v.y, v.z, v.w});
            }));
    }

  private:
    template <class T>
    static Binding Make(std::string component, std::string property, std::vector<std::string> channels,
                        bool named, std::function<Vector4(T&, const std::string&)> get,
                        std::function<void(T&, const std::string&, const Vector4&)> set) {
        Binding b;
        b.component = std::move(component);
        b.property = std::move(property);
        b.named = named;
        b.channels = std::move(channels);
        b.find = [](GameObject& o) -> Object* {
            if constexpr (std::is_same_v<T, GameObject>)
                return &o;
            else
                return o.GetComponent<T>();
        };
        b.get = [get](Object& o, const std::string& n) { return get(static_cast<T&>(o), n); };
        b.set = [set](Object& o, const std::string& n, const Vector4& v) { set(static_cast<T&>(o), n, v); };
        return b;
    }
};

// The rendering properties that are not fields (a material's named colours and floats);
// RegisterAnimModule calls it.
void RegisterRenderAnimationBindings();

}  // namespace Engine

// Codec<T>: how one field type is read from JSON, written to JSON and copied when cloning.
// Included by Fields.h; add a specialisation next to a type that needs its own form.
#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Asset.h"
#include "engine/reflect/ReadContext.h"

namespace Engine {

// Optional names for an enumeration's values, so content can write "RewardedVideo" instead of 1.
template <class E>
struct EnumNames {
    // While this is false, Codec accepts integers alone for the enumeration; OH_ENUM_NAMES
    // specialises the template with true.
    static constexpr bool defined = false;
};
// Use at global scope, before anything instantiates Codec<E>, with pairs such as {"Name",
// E::Name}. The pairs are variadic because the preprocessor splits arguments at commas inside
// braces too. Several pairs may share one value, since reading just looks for the first matching
// name.
#define OH_ENUM_NAMES(E, ...)                                                           \
    template <>                                                                         \
    struct Engine::EnumNames<E> {                                                       \
        static constexpr bool defined = true;                                           \
        static const std::vector<std::pair<const char*, E>>& Values() {                 \
            static const std::vector<std::pair<const char*, E>> values = {__VA_ARGS__}; \
            return values;                                                              \
        }                                                                               \
    }

// Reads the members of `value` into the fields of `owner` (by name, any order).
void ReadFieldList(const FieldList& fields, void* owner, const Json& value, ReadContext& ctx);
// Sets one member of `out` per field, under the field's main name.
void WriteFieldList(const FieldList& fields, const void* owner, Json& out);
// `dst` and `src` must both point to objects of the type that `fields` describes, because the void
// pointers carry no type to check.
void CopyFieldList(const FieldList& fields, void* dst, const void* src, const Remap& remap);
// The text includes its article, so it fits straight after "found " in a message.
const char* JsonKind(const Json& value);
// Gives nullptr when no component matches; components already marked for destruction are passed
// over.
Component* FindComponentByTypeName(GameObject& object, const std::string& typeName);
// The name a component's type is registered under, as content writes it ("Image"); its C++ name
// when the type is not registered.
std::string RegisteredTypeName(const Component& component);

// Declared ahead of the codecs that call it. They keep the result in function-local statics, so a
// list is built on first use and then shared by later calls.
template <class T>
FieldList FieldsOf();

// The general codec picks its branch at compile time from the kind of T. Described structs
// recurse: their field lists lead back to the Codec of each member. Types that need another JSON
// form have specialisations below.
template <class T>
struct Codec {
    static void Read(const Json& v, T& out, ReadContext& ctx) {
        if constexpr (std::is_enum_v<T>) {
            if constexpr (EnumNames<T>::defined) {
                // Names must match exactly, including case. A named enumeration still accepts its
                // integer value, because anything but a string falls through to the number check.
                if (v.is_string()) {
                    for (auto& [n, e] : EnumNames<T>::Values())
                        if (v.get<std::string>() == n) {
                            out = e;
                            return;
                        }
                    ctx.Fail("unknown value \"" + v.get<std::string>() + "\"");
                }
            }
            if (!v.is_number_integer())
                ctx.Fail(std::string("expected an enumeration value, found ") + JsonKind(v));
            out = static_cast<T>(v.get<long long>());
        } else if constexpr (std::is_same_v<T, bool>) {
            // This branch has to come before the integral one, as bool counts as an integral type
            // and would then demand a number. Conversely, 0 and 1 are not accepted here.
            if (!v.is_boolean()) ctx.Fail(std::string("expected true or false, found ") + JsonKind(v));
            out = v.get<bool>();
        } else if constexpr (std::is_integral_v<T>) {
            // A number written with a fraction or exponent, such as 2.0, is stored as floating
            // point and is refused.
            if (!v.is_number_integer()) ctx.Fail(std::string("expected an integer, found ") + JsonKind(v));
            long long n = v.is_number_unsigned() ? static_cast<long long>(v.get<unsigned long long>())
                                                 : v.get<long long>();
            // The upper bound is compared as unsigned so that the maximum of a 64-bit unsigned T
            // does not turn into -1. The n > 0 guard keeps negative numbers out of that
            // comparison, where they would look huge. For an 8-bit unsigned T, -1 fails the first
            // test (below 0) and 300 the second (above 255).
            if (n < static_cast<long long>(std::numeric_limits<T>::min()) ||
                (n > 0 && static_cast<unsigned long long>(n) >
                              static_cast<unsigned long long>(std::numeric_limits<T>::max())))
                ctx.Fail("integer " + std::to_string(n) + " is out of range");
            out = static_cast<T>(n);
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!v.is_number()) ctx.Fail(std::string("expected a number, found ") + JsonKind(v));
            // Integers are welcome too: 3 reads as 3.0.
            out = static_cast<T>(v.get<double>());
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!v.is_string()) ctx.Fail(std::string("expected a string, found ") + JsonKind(v));
            out = v.get<std::string>();
        } else {
            // Turns a field type that nobody taught the codecs into a compile error with a
            // readable message.
            static_assert(Describable<T>, "field type has no Codec and no Describe");
            if (!v.is_object()) ctx.Fail(std::string("expected an object, found ") + JsonKind(v));
            static const FieldList fields = FieldsOf<T>();
            // Members missing from the JSON leave the matching fields of `out` as they were, so
            // the struct's own initialisers act as defaults.
            ReadFieldList(fields, &out, v, ctx);
        }
    }
    static void Write(const T& value, Json& out) {
        if constexpr (std::is_enum_v<T>) {
            // Enumerations are written as numbers even when they have names; Read takes both
            // forms.
            out = static_cast<long long>(value);
        } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
            out = value;
        } else {
            static const FieldList fields = FieldsOf<T>();
            out = Json::object();
            WriteFieldList(fields, &value, out);
        }
    }
    static void Copy(T& dst, const T& src, const Remap& remap) {
        // Described types are copied field by field rather than assigned, so that references
        // nested inside them pass through `remap` and can point into the clone.
        if constexpr (Describable<T>) {
            static const FieldList fields = FieldsOf<T>();
            CopyFieldList(fields, &dst, &src, remap);
        } else {
            (void)remap;
            dst = src;
        }
    }
};

// Fixed-size float vectors are JSON arrays.
template <class V, int N>
struct FloatArrayCodec {
    static void Read(const Json& v, V& out, ReadContext& ctx) {
        // The count must be exact: [1, 2] is refused for a Vector3 rather than filled up with a
        // zero.
        if (!v.is_array() || v.size() != static_cast<std::size_t>(N))
            ctx.Fail("expected an array of " + std::to_string(N) + " numbers, found " + JsonKind(v));
        for (int i = 0; i < N; ++i) {
            if (!v[i].is_number()) ctx.Fail("expected an array of " + std::to_string(N) + " numbers");
            out[i] = v[i].template get<float>();
        }
    }
    static void Write(const V& value, Json& out) {
        out = Json::array();
        for (int i = 0; i < N; ++i) out.push_back(value[i]);
    }
    static void Copy(V& dst, const V& src, const Remap&) { dst = src; }
};
template <>
struct Codec<Vector2> : FloatArrayCodec<Vector2, 2> {};
template <>
struct Codec<Vector3> : FloatArrayCodec<Vector3, 3> {};
template <>
struct Codec<Vector4> : FloatArrayCodec<Vector4, 4> {};

// Rotations are authored as Euler angles in degrees.
template <>
struct Codec<Quaternion> {
    // Takes an array of three angles, so errors in its form are reported by the Vector3 codec.
    static void Read(const Json& v, Quaternion& out, ReadContext& ctx) {
        Vector3 e;
        Codec<Vector3>::Read(v, e, ctx);
        out = EulerDegrees(e);
    }
    // The angles written describe the rotation but need not be the ones authored, since a
    // quaternion does not keep them: a turn of 370 degrees is stored like one of 10.
    static void Write(const Quaternion& q, Json& out) { Codec<Vector3>::Write(ToEulerDegrees(q), out); }
    static void Copy(Quaternion& dst, const Quaternion& src, const Remap&) { dst = src; }
};

// Colours: "#RRGGBB", "#RRGGBBAA" or [r, g, b, a] in 0..1.
template <>
struct Codec<Color> {
    static void Read(const Json& v, Color& out, ReadContext& ctx);
    // The output is the four-number form, even for a colour that was read from a hex string.
    static void Write(const Color& c, Json& out) { out = Json::array({c.r, c.g, c.b, c.a}); }
    static void Copy(Color& dst, const Color& src, const Remap&) { dst = src; }
};

template <>
struct Codec<Rect> {
    // The order is x, y, width, height: [10, 20, 30, 40] is 30 wide and 40 high, not a pair of
    // corners.
    static void Read(const Json& v, Rect& out, ReadContext& ctx) {
        Vector4 r;
        Codec<Vector4>::Read(v, r, ctx);
        out = {r.x, r.y, r.z, r.w};
    }
    static void Write(const Rect& r, Json& out) { out = Json::array({r.x, r.y, r.width, r.height}); }
    static void Copy(Rect& dst, const Rect& src, const Remap&) { dst = src; }
};

template <class E>
struct Codec<std::vector<E>> {
    static void Read(const Json& v, std::vector<E>& out, ReadContext& ctx) {
        if (!v.is_array()) ctx.Fail(std::string("expected an array, found ") + JsonKind(v));
        // Clearing first makes resize create fresh elements, so nothing from the old contents
        // shows through where an item leaves out a field.
        out.clear();
        // The full size is set before any element is read. A Ref inside an element may store its
        // own address for a deferred lookup, and growing the vector during the loop would move the
        // elements away from it.
        out.resize(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            auto scope = ctx.EnterIndex(i);
            // std::vector<bool> packs its bits and has no bool& to hand to the codec, so the value
            // goes through a local.
            if constexpr (std::is_same_v<E, bool>) {
                bool b = false;
                Codec<bool>::Read(v[i], b, ctx);
                out[i] = b;
            } else {
                Codec<E>::Read(v[i], out[i], ctx);
            }
        }
    }
    static void Write(const std::vector<E>& value, Json& out) {
        out = Json::array();
        for (std::size_t i = 0; i < value.size(); ++i) {
            Json item;
            if constexpr (std::is_same_v<E, bool>)
                item = static_cast<bool>(value[i]);
            else
                Codec<E>::Write(value[i], item);
            out.push_back(std::move(item));
        }
    }
    static void Copy(std::vector<E>& dst, const std::vector<E>& src, const Remap& remap) {
        if constexpr (std::is_same_v<E, bool>) {
            dst = src;
        } else {
            // Elements are then copied one at a time, not by assigning the vector, so that
            // references in them are remapped.
            dst.resize(src.size());
            for (std::size_t i = 0; i < src.size(); ++i) Codec<E>::Copy(dst[i], src[i], remap);
        }
    }
};

template <class E, std::size_t N>
struct Codec<std::array<E, N>> {
    static void Read(const Json& v, std::array<E, N>& out, ReadContext& ctx) {
        // The length is part of the type, so both shorter and longer arrays are refused.
        if (!v.is_array() || v.size() != N) ctx.Fail("expected an array of " + std::to_string(N) + " values");
        for (std::size_t i = 0; i < N; ++i) {
            auto scope = ctx.EnterIndex(i);
            Codec<E>::Read(v[i], out[i], ctx);
        }
    }
    static void Write(const std::array<E, N>& value, Json& out) {
        out = Json::array();
        for (auto& e : value) {
            Json item;
            Codec<E>::Write(e, item);
            out.push_back(std::move(item));
        }
    }
    static void Copy(std::array<E, N>& dst, const std::array<E, N>& src, const Remap& remap) {
        for (std::size_t i = 0; i < N; ++i) Codec<E>::Copy(dst[i], src[i], remap);
    }
};

// References to scene objects and components:
//   {"ref": "Path/To/Object"}                     the object, its transform or its first T
//   {"ref": "Path/To/Object", "component": "Type"} a named component type on that object
//   {"template": "templates/name"}                 the root of a template file (or its first T)
//   null                                           no reference
template <class T>
struct Codec<Ref<T>> {
    // Turns a found object into the T a reference asks for. It either returns a non-null pointer
    // or reports a failure through `ctx`.
    static T* Pick(GameObject& object, const std::string& componentType, ReadContext& ctx) {
        if constexpr (std::is_same_v<T, GameObject>) {
            (void)componentType;
            (void)ctx;
            // For a reference to the object itself, a "component" name is accepted but has no
            // effect.
            return &object;
        } else {
            if (!componentType.empty()) {
                Component* c = FindComponentByTypeName(object, componentType);
                if (!c) ctx.Fail("object \"" + object.Path() + "\" has no component " + componentType);
                // T may be a base class of the named component. A component that exists but has an
                // unrelated type gets its own message.
                T* t = dynamic_cast<T*>(c);
                if (!t) ctx.Fail("component " + componentType + " is not a " + TypeName<T>());
                return t;
            }
            T* t = object.GetComponent<T>();
            if (!t) ctx.Fail("object \"" + object.Path() + "\" has no " + TypeName<T>());
            return t;
        }
    }
    static void Read(const Json& v, Ref<T>& out, ReadContext& ctx) {
        // Cleared before anything else, so null gives an empty reference and a path reference
        // stays empty until its deferred lookup has run.
        out = nullptr;
        if (v.is_null()) return;
        if (!v.is_object())
            ctx.Fail(std::string("expected a reference {\"ref\": path}, found ") + JsonKind(v));
        std::string component;
        if (v.contains("component")) {
            if (!v["component"].is_string()) ctx.Fail("\"component\" must be a type name");
            component = v["component"].get<std::string>();
        }
        // Checked before "ref", so a value holding both keys is read as a template reference.
        if (v.contains("template")) {
            if (!v["template"].is_string()) ctx.Fail("\"template\" must be a content path");
            // The loader is an optional callback; a context without one cannot resolve templates.
            if (!ctx.loadTemplate) ctx.Fail("templates cannot be referenced here");
            GameObject* root = nullptr;
            try {
                root = ctx.loadTemplate(v["template"].get<std::string>());
            } catch (const ContentNotFoundError& e) {
                ctx.Fail(e.Problem());
            }
            out = Pick(*root, component, ctx);
            return;
        }
        if (!v.contains("ref") || !v["ref"].is_string()) ctx.Fail("expected a reference {\"ref\": path}");
        std::string path = v["ref"].get<std::string>();
        // The lookup runs later, when `out` as a parameter is gone, so the address is captured by
        // value. The Ref must therefore stay where it is until the deferred work is done: the
        // object that owns it must not be moved, nor a vector around it resized.
        Ref<T>* target = &out;
        ctx.Defer([target, path, component](ReadContext& c) {
            // A context without a finder is treated like a path that matches nothing.
            GameObject* object = c.findObject ? c.findObject(path) : nullptr;
            if (!object) c.Fail("reference to \"" + path + "\" does not match any object");
            *target = Pick(*object, component, c);
        });
    }
    // Writes the path form. For components the registered type name goes along, so reading picks
    // that type instead of the first T on the object, which matters when T is a base class.
    static void Write(const Ref<T>& value, Json& out) {
        if (!value) {
            out = nullptr;
            return;
        }
        if constexpr (std::is_same_v<T, GameObject>)
            out = Json{{"ref", value->Path()}};
        else
            out = Json{{"ref", value->gameObject()->Path()}, {"component", RegisteredTypeName(*value)}};
    }
    // `remap` maps the original to the object the copy should refer to. The cast brings the result
    // back to T and gives an empty reference if it is null or of another type. An empty source
    // never reaches `remap`.
    static void Copy(Ref<T>& dst, const Ref<T>& src, const Remap& remap) {
        T* original = src.get();
        dst = original ? dynamic_cast<T*>(remap(original)) : nullptr;
    }
};

// References to data assets: {"asset": "currencies/coin"}, or null.
// Reads {"asset": "path"} and loads that asset, which must be a T.
template <class T>
std::shared_ptr<T> ReadAssetReference(const Json& v, ReadContext& ctx) {
    // Null is not accepted here; the callers below deal with it before calling.
    if (!v.is_object() || !v.contains("asset") || !v["asset"].is_string())
        ctx.Fail(std::string("expected an asset reference {\"asset\": path}, found ") + JsonKind(v));
    if (!ctx.loadAsset) ctx.Fail("assets cannot be referenced here");
    std::string path = v["asset"].get<std::string>();
    std::shared_ptr<Asset> asset;
    try {
        asset = ctx.loadAsset(path);
    } catch (const ContentNotFoundError& e) {
        ctx.Fail(e.Problem());
    }
    // The cast shares ownership with `asset`. It is also null if the loader returned nothing,
    // which then gets the same message as a wrong type.
    auto typed = std::dynamic_pointer_cast<T>(asset);
    if (!typed) ctx.Fail("asset \"" + path + "\" is not a " + TypeName<T>());
    return typed;
}

// Chosen for shared pointers to Asset types; a shared pointer to anything else falls back to the
// general codec.
template <class T>
requires std::is_base_of_v<Asset, T>
struct Codec<std::shared_ptr<T>> {
    static void Read(const Json& v, std::shared_ptr<T>& out, ReadContext& ctx) {
        // Null in the JSON clears a reference the field already had, unlike a missing key, which
        // leaves it alone.
        out.reset();
        if (v.is_null()) return;
        out = ReadAssetReference<T>(v, ctx);
    }
    static void Write(const std::shared_ptr<T>& value, Json& out) {
        out = value ? Json{{"asset", value->assetPath}} : Json(nullptr);
    }
    // Clones share the asset, so neither the asset is duplicated nor `remap` consulted.
    static void Copy(std::shared_ptr<T>& dst, const std::shared_ptr<T>& src, const Remap&) { dst = src; }
};

// A reference back to an asset that refers to this one (a category listing its items, each of
// which names the category) is held weakly, so that the two do not keep each other alive once the
// asset cache lets them go. Same JSON form as a shared reference.
template <class T>
requires std::is_base_of_v<Asset, T>
struct Codec<std::weak_ptr<T>> {
    static void Read(const Json& v, std::weak_ptr<T>& out, ReadContext& ctx) {
        out.reset();
        if (v.is_null()) return;
        // The shared pointer returned here is a temporary. Once it is gone this field no longer
        // keeps the asset alive, so another owner has to.
        out = ReadAssetReference<T>(v, ctx);
    }
    static void Write(const std::weak_ptr<T>& value, Json& out) {
        // Locking keeps the asset alive while its path is read. A reference whose asset has gone
        // is written as null.
        auto locked = value.lock();
        out = locked ? Json{{"asset", locked->assetPath}} : Json(nullptr);
    }
    static void Copy(std::weak_ptr<T>& dst, const std::weak_ptr<T>& src, const Remap&) { dst = src; }
};

}  // namespace Engine

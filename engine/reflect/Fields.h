// Authored fields. Each component, data asset and serializable record lists its authored fields
// once, in declared order:
//
//   static void Describe(Engine::Fields<WalletView>& f) {
//       f.Include<View>();                 // the base class's fields first
//       f("currency", &WalletView::currency);
//       f("text", &WalletView::text);
//       f("localPosition", &Transform::localPosition, {"position"});  // also read under "position"
//   }
//
// The same list drives the content loader, the save-file JSON, cloning and the animation bindings
// (a field whose value type the animator can blend is animatable under its key). A field's type
// needs a Codec (below): numbers, bool, string, enums, Vector2/3/4, Quaternion (Euler degrees),
// Color, Rect, std::vector and std::array of codec types, Ref<T> to objects and components,
// std::shared_ptr<T> to data assets, and any type with its own static Describe.
//
// Keys: a field is written under its name and read under its name or any of its aliases (the
// names older files use). Names and aliases are unique within one list.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

using Json = nlohmann::ordered_json;
class ReadContext;

// Maps an original object to its clone while cloning; returns the argument when not cloned.
using Remap = std::function<Object*(Object*)>;

struct FieldInfo {
    std::string name;
    std::vector<std::string> aliases;
    // The field's C++ type, for typed access.
    std::type_index valueType = typeid(void);
    // Reads the value; errors name the field by its name.
    std::function<void(void* owner, const Json& value, ReadContext& ctx)> read;
    // The same, naming nothing: the caller enters the key it found the value under.
    std::function<void(void* owner, const Json& value, ReadContext& ctx)> readValue;
    std::function<void(const void* owner, Json& out)> write;
    std::function<void(void* dst, const void* src, const Remap& remap)> copy;
    // Typed access without JSON: `value` points at a valueType.
    std::function<void(const void* owner, void* value)> get;
    std::function<void(void* owner, const void* value)> set;

    // True when `key` is the field's name or one of its aliases.
    bool HasKey(std::string_view key) const;

    // Typed get and set; V must be the field's type exactly (std::logic_error otherwise).
    template <class V>
    V Get(const void* owner) const {
        Expect(typeid(V));
        V value{};
        get(owner, &value);
        return value;
    }
    template <class V>
    void Set(void* owner, const V& value) const {
        Expect(typeid(V));
        set(owner, &value);
    }
    template <class V>
    bool HoldsType() const {
        return valueType == std::type_index(typeid(V));
    }

  private:
    void Expect(std::type_index type) const;
};

using FieldList = std::vector<FieldInfo>;

// The field of `fields` read under `key` (its name or an alias), or null.
const FieldInfo* FindField(const FieldList& fields, std::string_view key);

template <class T>
struct Codec;  // specialised in engine/reflect/Codecs.h

template <class T>
class Fields {
  public:
    explicit Fields(FieldList& out) : out_(out) {}

    template <class C, class F>
    requires std::is_base_of_v<C, T> Fields& operator()(const char* name, F C::*member,
                                                        std::initializer_list<const char*> aliases = {});

    // Adds the fields of base class B (which has its own Describe) before this class's own.
    template <class B>
    requires std::is_base_of_v<B, T> Fields& Include();

  private:
    void Add(FieldInfo info);
    FieldList& out_;
};

template <class T>
concept Describable = requires(Fields<T>& f) {
    T::Describe(f);
};

template <class T>
FieldList FieldsOf() {
    FieldList list;
    if constexpr (Describable<T>) {
        Fields<T> f(list);
        T::Describe(f);
    }
    return list;
}

}  // namespace Engine

#include "engine/reflect/Codecs.h"

namespace Engine {

template <class T>
void Fields<T>::Add(FieldInfo info) {
    auto taken = [&](const std::string& key) {
        if (FindField(out_, key))
            throw std::logic_error("field key \"" + key + "\" listed twice in " + TypeName<T>());
    };
    taken(info.name);
    for (auto& alias : info.aliases) taken(alias);
    out_.push_back(std::move(info));
}

template <class T>
template <class C, class F>
requires std::is_base_of_v<C, T> Fields<T>
&Fields<T>::operator()(const char* name, F C::*member, std::initializer_list<const char*> aliases) {
    FieldInfo info;
    info.name = name;
    for (const char* alias : aliases) info.aliases.emplace_back(alias);
    info.valueType = typeid(F);
    info.readValue = [member](void* owner, const Json& value, ReadContext& ctx) {
        Codec<F>::Read(value, static_cast<T*>(owner)->*member, ctx);
    };
    info.read = [readValue = info.readValue, n = std::string(name)](void* owner, const Json& value,
                                                                    ReadContext& ctx) {
        auto scope = ctx.EnterField(n);
        readValue(owner, value, ctx);
    };
    info.write = [member](const void* owner, Json& out) {
        Codec<F>::Write(static_cast<const T*>(owner)->*member, out);
    };
    info.copy = [member](void* dst, const void* src, const Remap& remap) {
        Codec<F>::Copy(static_cast<T*>(dst)->*member, static_cast<const T*>(src)->*member, remap);
    };
    info.get = [member](const void* owner, void* value) {
        *static_cast<F*>(value) = static_cast<const T*>(owner)->*member;
    };
    info.set = [member](void* owner, const void* value) {
        static_cast<T*>(owner)->*member = *static_cast<const F*>(value);
    };
    Add(std::move(info));
    return *this;
}

template <class T>
template <class B>
requires std::is_base_of_v<B, T> Fields<T>
&Fields<T>::Include() {
    auto base = [](void* owner) -> void* { return static_cast<B*>(static_cast<T*>(owner)); };
    auto constBase = [](const void* owner) -> const void* {
        return static_cast<const B*>(static_cast<const T*>(owner));
    };
    for (FieldInfo& field : FieldsOf<B>()) {
        FieldInfo info;
        info.name = field.name;
        info.aliases = field.aliases;
        info.valueType = field.valueType;
        info.read = [r = field.read, base](void* owner, const Json& v, ReadContext& ctx) {
            r(base(owner), v, ctx);
        };
        info.readValue = [r = field.readValue, base](void* owner, const Json& v, ReadContext& ctx) {
            r(base(owner), v, ctx);
        };
        info.write = [w = field.write, constBase](const void* owner, Json& out) { w(constBase(owner), out); };
        info.copy = [c = field.copy, base, constBase](void* dst, const void* src, const Remap& remap) {
            c(base(dst), constBase(src), remap);
        };
        info.get = [g = field.get, constBase](const void* owner, void* value) { g(constBase(owner), value); };
        info.set = [s = field.set, base](void* owner, const void* value) { s(base(owner), value); };
        Add(std::move(info));
    }
    return *this;
}

}  // namespace Engine

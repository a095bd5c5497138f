// Authored fields. Each component, data asset and serializable record lists its authored fields
// once, in declared order:
//
//   static void Describe(Engine::Fields<WalletView>& f) {
//       f.Include<View>();                 // the base class's fields first
//       f("currency", &WalletView::currency);
//       f("text", &WalletView::text);
//   }
//
// The same list drives the content loader, the save-file JSON and cloning. A field's type needs
// a Codec (below): numbers, bool, string, enums, Vector2/3/4, Quaternion (Euler degrees), Color,
// Rect, std::vector and std::array of codec types, Ref<T> to objects and components,
// std::shared_ptr<T> to data assets, and any type with its own static Describe.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

using Json = nlohmann::ordered_json;
class ReadContext;

// Maps an original object to its clone while cloning; returns the argument when not cloned.
using Remap = std::function<Object*(Object*)>;

struct FieldInfo {
    std::string name;
    std::function<void(void* owner, const Json& value, ReadContext& ctx)> read;
    std::function<void(const void* owner, Json& out)> write;
    std::function<void(void* dst, const void* src, const Remap& remap)> copy;
};

using FieldList = std::vector<FieldInfo>;

template <class T>
struct Codec;  // specialised in engine/reflect/Codecs.h

template <class T>
class Fields {
  public:
    explicit Fields(FieldList& out) : out_(out) {}

    template <class C, class F>
    requires std::is_base_of_v<C, T> Fields& operator()(const char* name, F C::*member);

    // Adds the fields of base class B (which has its own Describe) before this class's own.
    template <class B>
    requires std::is_base_of_v<B, T> Fields& Include();

  private:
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
template <class C, class F>
requires std::is_base_of_v<C, T> Fields<T>
&Fields<T>::operator()(const char* name, F C::*member) {
    FieldInfo info;
    info.name = name;
    info.read = [member, n = std::string(name)](void* owner, const Json& value, ReadContext& ctx) {
        auto scope = ctx.EnterField(n);
        Codec<F>::Read(value, static_cast<T*>(owner)->*member, ctx);
    };
    info.write = [member](const void* owner, Json& out) {
        Codec<F>::Write(static_cast<const T*>(owner)->*member, out);
    };
    info.copy = [member](void* dst, const void* src, const Remap& remap) {
        Codec<F>::Copy(static_cast<T*>(dst)->*member, static_cast<const T*>(src)->*member, remap);
    };
    out_.push_back(std::move(info));
    return *this;
}

template <class T>
template <class B>
requires std::is_base_of_v<B, T> Fields<T>
&Fields<T>::Include() {
    for (FieldInfo& base : FieldsOf<B>()) {
        FieldInfo info;
        info.name = base.name;
        info.read = [r = base.read](void* owner, const Json& v, ReadContext& ctx) {
            r(static_cast<B*>(static_cast<T*>(owner)), v, ctx);
        };
        info.write = [w = base.write](const void* owner, Json& out) {
            w(static_cast<const B*>(static_cast<const T*>(owner)), out);
        };
        info.copy = [c = base.copy](void* dst, const void* src, const Remap& remap) {
            c(static_cast<B*>(static_cast<T*>(dst)), static_cast<const B*>(static_cast<const T*>(src)),
              remap);
        };
        out_.push_back(std::move(info));
    }
    return *this;
}

}  // namespace Engine

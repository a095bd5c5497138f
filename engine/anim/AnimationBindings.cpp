#include "engine/anim/AnimationBindings.h"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/core/Component.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

namespace {

using Binding = AnimationBindings::Binding;
using Match = AnimationBindings::Match;

// Bindings live behind stable pointers: bound clips keep `const Binding*` across frames, and a
// re-registration replaces the contents in place.
std::vector<std::unique_ptr<Binding>>& Registry() {
    static std::vector<std::unique_ptr<Binding>> bindings;
    return bindings;
}

// Bindings made from described fields and the built-in on/off flags, made once per component
// type and key on first use.
std::map<std::pair<std::string, std::string>, std::unique_ptr<Binding>>& Derived() {
    static std::map<std::pair<std::string, std::string>, std::unique_ptr<Binding>> bindings;
    return bindings;
}

int ChannelIndex(const Binding& b, std::string_view channel) {
    for (std::size_t i = 0; i < b.channels.size(); ++i)
        if (b.channels[i] == channel) return static_cast<int>(i);
    return -1;
}

// `property` split at its first dot: the key and the rest (empty when there is no dot).
std::pair<std::string_view, std::string_view> SplitKey(std::string_view property) {
    auto dot = property.find('.');
    if (dot == std::string_view::npos) return {property, {}};
    return {property.substr(0, dot), property.substr(dot + 1)};
}

// Matches the part after a binding's key: a channel, nothing (one value), or a named member.
std::optional<Match> MatchRest(const Binding& b, bool hasRest, std::string_view rest) {
    if (!b.named) {
        if (b.channels.empty()) {
            if (hasRest) return std::nullopt;
            return Match{&b, {}, 0};
        }
        int channel = hasRest ? ChannelIndex(b, rest) : -1;
        if (channel < 0) return std::nullopt;
        return Match{&b, {}, channel};
    }
    if (!hasRest || rest.empty()) return std::nullopt;
    if (b.channels.empty()) {
        if (rest.find('.') != std::string_view::npos) return std::nullopt;
        return Match{&b, std::string(rest), 0};
    }
    auto dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0 || rest.find('.', dot + 1) != std::string_view::npos)
        return std::nullopt;
    int channel = ChannelIndex(b, rest.substr(dot + 1));
    if (channel < 0) return std::nullopt;
    return Match{&b, std::string(rest.substr(0, dot)), channel};
}

std::optional<Match> MatchOne(const Binding& b, std::string_view property) {
    auto [key, rest] = SplitKey(property);
    if (key != b.property) return std::nullopt;
    return MatchRest(b, key.size() < property.size(), rest);
}

// Owner pointers for field access: the field lists address a component as its own type, which
// starts with its Component part.
void* OwnerOf(Object& target) {
    return static_cast<Component*>(&target);
}

// A binding for a described field, when the animator can blend its type.
std::unique_ptr<Binding> FieldBinding(const TypeInfo& type, const FieldInfo& field) {
    auto b = std::make_unique<Binding>();
    b->component = type.name;
    b->property = field.name;
    b->find = [findComponent = type.findComponent](GameObject& o) -> Object* { return findComponent(o); };
    auto channels = [&](auto typed, std::vector<std::string> names, auto toVector, auto fromVector) {
        using V = decltype(typed);
        b->channels = std::move(names);
        b->get = [&field, toVector](Object& o, const std::string&) {
            return toVector(field.Get<V>(OwnerOf(o)));
        };
        b->set = [&field, fromVector](Object& o, const std::string&, const Vector4& v) {
            field.Set<V>(OwnerOf(o), fromVector(v));
        };
    };
    if (field.HoldsType<float>()) {
        channels(
            float{}, {}, [](float v) { return Vector4(v, 0, 0, 0); }, [](const Vector4& v) { return v.x; });
    } else if (field.HoldsType<bool>()) {
        channels(
            bool{}, {}, [](bool v) { return Vector4(v ? 1.0f : 0.0f, 0, 0, 0); },
            [](const Vector4& v) { return v.x >= 0.5f; });
        b->discrete = true;
    } else if (field.HoldsType<Vector2>()) {
        channels(
            Vector2{}, {"x", "y"}, [](const Vector2& v) { return Vector4(v, 0, 0); },
            [](const Vector4& v) { return Vector2(v); });
    } else if (field.HoldsType<Vector3>()) {
        channels(
            Vector3{}, {"x", "y", "z"}, [](const Vector3& v) { return Vector4(v, 0); },
            [](const Vector4& v) { return Vector3(v); });
    } else if (field.HoldsType<Vector4>()) {
        channels(
            Vector4{}, {"x", "y", "z", "w"}, [](const Vector4& v) { return v; },
            [](const Vector4& v) { return v; });
    } else if (field.HoldsType<Color>()) {
        channels(
            Color{}, {"r", "g", "b", "a"}, [](const Color& c) { return c.ToVector(); },
            [](const Vector4& v) {
                return Color{v.x, v.y, v.z, v.w};
            });
    } else if (field.HoldsType<Quaternion>()) {
        // Rotations blend as Euler angles, as they are authored; the read-back of angles from a
        // quaternion need not return the angles written, so channels no curve animates keep the
        // angles captured when the property was bound.
        channels(
            Quaternion{}, {"x", "y", "z"}, [](const Quaternion& q) { return Vector4(ToEulerDegrees(q), 0); },
            [](const Vector4& v) { return EulerDegrees(Vector3(v)); });
        b->holdUnanimatedChannels = true;
    } else {
        return nullptr;
    }
    return b;
}

// Every registered component can be switched on and off by a clip.
std::unique_ptr<Binding> EnabledBinding(const TypeInfo& type) {
    auto b = std::make_unique<Binding>();
    b->component = type.name;
    b->property = "enabled";
    b->discrete = true;
    b->find = [findComponent = type.findComponent](GameObject& o) -> Object* { return findComponent(o); };
    b->get = [](Object& o, const std::string&) {
        return Vector4(static_cast<Component&>(o).enabled() ? 1.0f : 0.0f, 0, 0, 0);
    };
    b->set = [](Object& o, const std::string&, const Vector4& v) {
        static_cast<Component&>(o).SetEnabled(v.x >= 0.5f);
    };
    return b;
}

std::unique_ptr<Binding> ActiveBinding() {
    auto b = std::make_unique<Binding>();
    b->component = "GameObject";
    b->property = "active";
    b->discrete = true;
    b->find = [](GameObject& o) -> Object* { return &o; };
    b->get = [](Object& o, const std::string&) {
        return Vector4(static_cast<GameObject&>(o).activeSelf() ? 1.0f : 0.0f, 0, 0, 0);
    };
    b->set = [](Object& o, const std::string&, const Vector4& v) {
        static_cast<GameObject&>(o).SetActive(v.x >= 0.5f);
    };
    return b;
}

const TypeInfo* ComponentType(std::string_view component) {
    const TypeInfo* type = TypeRegistry::Get().Find(std::string(component));
    return type && type->findComponent ? type : nullptr;
}

// The derived binding of `component` under `key` (a field's name or alias, "enabled", "active"),
// made on first use; null when there is none.
const Binding* DerivedBinding(std::string_view component, std::string_view key) {
    std::string name;
    std::unique_ptr<Binding> made;
    if (component == "GameObject") {
        if (key != "active") return nullptr;
        name = "active";
    } else {
        const TypeInfo* type = ComponentType(component);
        if (!type) return nullptr;
        if (const FieldInfo* field = FindField(type->fields, key)) {
            name = field->name;
        } else if (key == "enabled") {
            name = "enabled";
        } else {
            return nullptr;
        }
    }
    auto& cache = Derived();
    auto id = std::make_pair(std::string(component), name);
    if (auto it = cache.find(id); it != cache.end()) return it->second.get();
    if (component == "GameObject") {
        made = ActiveBinding();
    } else {
        const TypeInfo* type = ComponentType(component);
        const FieldInfo* field = FindField(type->fields, name);
        made = field ? FieldBinding(*type, *field) : EnabledBinding(*type);
    }
    // Fields the animator cannot blend are remembered as such too.
    return cache.emplace(id, std::move(made)).first->second.get();
}

}  // namespace

void AnimationBindings::Register(Binding binding) {
    for (auto& existing : Registry()) {
        if (existing->component == binding.component && existing->property == binding.property &&
            existing->named == binding.named && existing->channels.empty() == binding.channels.empty()) {
            *existing = std::move(binding);
            return;
        }
    }
    Registry().push_back(std::make_unique<Binding>(std::move(binding)));
}

std::optional<AnimationBindings::Match> AnimationBindings::Find(std::string_view component,
                                                                std::string_view property) {
    // Registered plain properties, then fields, then named families, so neither a field nor a
    // family can shadow a property registered under a fixed name.
    for (auto& b : Registry())
        if (!b->named && b->component == component)
            if (auto m = MatchOne(*b, property)) return m;
    auto [key, rest] = SplitKey(property);
    if (const Binding* b = DerivedBinding(component, key))
        if (auto m = MatchRest(*b, key.size() < property.size(), rest)) return m;
    for (auto& b : Registry())
        if (b->named && b->component == component)
            if (auto m = MatchOne(*b, property)) return m;
    return std::nullopt;
}

bool AnimationBindings::HasComponent(std::string_view component) {
    return component == "GameObject" || ComponentType(component) ||
           std::any_of(Registry().begin(), Registry().end(),
                       [&](auto& b) { return b->component == component; });
}

std::vector<std::string> AnimationBindings::PropertyNames(std::string_view component) {
    std::vector<const Binding*> bindings;
    for (auto& b : Registry())
        if (b->component == component) bindings.push_back(b.get());
    if (component == "GameObject") bindings.push_back(DerivedBinding(component, "active"));
    if (const TypeInfo* type = ComponentType(component)) {
        for (auto& field : type->fields) bindings.push_back(DerivedBinding(component, field.name));
        bindings.push_back(DerivedBinding(component, "enabled"));
    }
    std::vector<std::string> names;
    for (const Binding* b : bindings) {
        if (!b) continue;
        std::string base = b->named ? b->property + ".<name>" : b->property;
        if (b->channels.empty()) names.push_back(base);
        for (auto& c : b->channels) names.push_back(base + "." + c);
    }
    return names;
}

std::vector<std::string> AnimationBindings::ComponentNames() {
    std::vector<std::string> names = {"GameObject"};
    for (auto& [name, type] : TypeRegistry::Get().All())
        if (type.findComponent) names.push_back(name);
    for (auto& b : Registry())
        if (std::find(names.begin(), names.end(), b->component) == names.end()) names.push_back(b->component);
    return names;
}

}  // namespace Engine

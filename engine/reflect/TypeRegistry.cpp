/*
 * Keeps each TypeInfo under its name in byName_, while byType_ holds only the name, so a lookup by
 * type takes two steps. Add checks both maps before writing either, which keeps them in step when
 * it throws.
 */
#include "engine/reflect/TypeRegistry.h"

#include <stdexcept>

#include "engine/core/Transform.h"

namespace Engine {

TypeRegistry::TypeRegistry() {
    for (TypeInfo info :
         {ComponentInfo<Transform>("Transform"), ComponentInfo<RectTransform>("RectTransform")}) {
        info.partOfObject = true;
        // Calls Add directly, since RegisterComponent would re-enter Get while its static is still
        // being constructed.
        Add(std::move(info));
    }
}

TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry registry;
    return registry;
}

const TypeInfo* TypeRegistry::Find(const std::string& name) const {
    auto it = byName_.find(name);
    // Map nodes don't move, so the pointer survives later additions.
    return it == byName_.end() ? nullptr : &it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : Find(it->second);
}

void TypeRegistry::Add(TypeInfo info) {
    if (auto it = byName_.find(info.name); it != byName_.end()) {
        if (it->second.type == info.type) return;
        throw std::logic_error("type name registered twice for different types: " + info.name);
    }
    if (auto it = byType_.find(info.type); it != byType_.end())
        throw std::logic_error("type registered under two names: " + it->second + " and " + info.name);
    byType_.emplace(info.type, info.name);
    std::string name = info.name;
    byName_.emplace(std::move(name), std::move(info));
}

}  // namespace Engine

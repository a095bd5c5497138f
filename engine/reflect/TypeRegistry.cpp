#include "engine/reflect/TypeRegistry.h"

#include <stdexcept>

namespace Engine {

TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry registry;
    return registry;
}

const TypeInfo* TypeRegistry::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : Find(it->second);
}

void TypeRegistry::Add(TypeInfo info) {
    if (byName_.count(info.name)) throw std::logic_error("type registered twice: " + info.name);
    byType_.emplace(info.type, info.name);
    std::string name = info.name;
    byName_.emplace(std::move(name), std::move(info));
}

}  // namespace Engine

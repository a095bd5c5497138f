// The registry of component and data-asset types by name, with their authored fields.
//
//   OH_REGISTER_COMPONENT(WalletView);   // in WalletView.cpp
//   OH_REGISTER_ASSET(Currency);         // in Currency.cpp
//
// Registration runs when the module's shared library is loaded.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/core/Component.h"
#include "engine/reflect/Asset.h"
#include "engine/reflect/Fields.h"

namespace Engine {

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    FieldList fields;
    std::function<std::unique_ptr<Component>()> createComponent;  // components only
    std::function<std::shared_ptr<Asset>()> createAsset;          // assets only
};

class TypeRegistry {
  public:
    static TypeRegistry& Get();

    const TypeInfo* Find(const std::string& name) const;
    const TypeInfo* Find(std::type_index type) const;
    template <class T>
    const TypeInfo* Find() const {
        return Find(std::type_index(typeid(T)));
    }
    void Add(TypeInfo info);

    template <class T>
    static bool RegisterComponent(const char* name) {
        TypeInfo info;
        info.name = name;
        info.type = typeid(T);
        info.fields = FieldsOf<T>();
        info.createComponent = [] { return std::make_unique<T>(); };
        Get().Add(std::move(info));
        return true;
    }
    template <class T>
    static bool RegisterAsset(const char* name) {
        TypeInfo info;
        info.name = name;
        info.type = typeid(T);
        info.fields = FieldsOf<T>();
        info.createAsset = [] { return std::make_shared<T>(); };
        Get().Add(std::move(info));
        return true;
    }

  private:
    std::map<std::string, TypeInfo> byName_;
    std::map<std::type_index, std::string> byType_;
};

}  // namespace Engine

#define OH_REGISTER_COMPONENT(T) \
    [[maybe_unused]] static const bool oh_registered_##T = ::Engine::TypeRegistry::RegisterComponent<T>(#T)
#define OH_REGISTER_ASSET(T) \
    [[maybe_unused]] static const bool oh_registered_##T = ::Engine::TypeRegistry::RegisterAsset<T>(#T)

// The registry of component and data-asset types by name, with their authored fields.
//
// Each module registers its types in its one registration function (e.g. RegisterUiModule() in
// engine/ui/UiModule.cpp), which the app calls from its module list and tests call for the
// modules they use:
//
//   Engine::TypeRegistry::RegisterComponent<WalletView>("WalletView");
//   Engine::TypeRegistry::RegisterAsset<Currency>("Currency");
//
// Registering a type again under the same name does nothing, so registration functions may run
// more than once; another type under a taken name, or one type under two names, is an error.
//
// The registry knows the engine core's own "Transform" and "RectTransform" from the start: every
// object has one, so their fields are part of every scene, clone and animation. They are made
// with their object (a scene object's "transform" or "rect"), never listed among its components.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/reflect/Asset.h"
#include "engine/reflect/Fields.h"

namespace Engine {

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    FieldList fields;
    std::function<std::unique_ptr<Component>()> createComponent;  // components only
    // The first component of this type (or one derived from it) on an object; components only.
    std::function<Component*(GameObject&)> findComponent;
    std::function<std::shared_ptr<Asset>()> createAsset;  // assets only
    // Made with its object, not listed among its components: the transforms.
    bool partOfObject = false;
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
        if (const TypeInfo* known = Get().Find(std::type_index(typeid(T))); known && known->name == name)
            return true;
        Get().Add(ComponentInfo<T>(name));
        return true;
    }
    template <class T>
    static bool RegisterAsset(const char* name) {
        if (const TypeInfo* known = Get().Find(std::type_index(typeid(T))); known && known->name == name)
            return true;
        TypeInfo info;
        info.name = name;
        info.type = typeid(T);
        info.fields = FieldsOf<T>();
        info.createAsset = [] { return std::make_shared<T>(); };
        Get().Add(std::move(info));
        return true;
    }

    // Every registered type, by name.
    const std::map<std::string, TypeInfo>& All() const { return byName_; }

  private:
    TypeRegistry();
    template <class T>
    static TypeInfo ComponentInfo(const char* name) {
        TypeInfo info;
        info.name = name;
        info.type = typeid(T);
        info.fields = FieldsOf<T>();
        info.createComponent = [] { return std::make_unique<T>(); };
        info.findComponent = [](GameObject& o) -> Component* { return o.GetComponent<T>(); };
        return info;
    }

    std::map<std::string, TypeInfo> byName_;
    std::map<std::type_index, std::string> byType_;
};

}  // namespace Engine

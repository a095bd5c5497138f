// GameObject: a named node of a scene with a transform, children and components.
// Scenes own their root objects; objects own their children and components.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

class Component;
class Transform;
class Scene;

class GameObject final : public Object {
  public:
    // Creates an empty, active object at the root of `scene` (the active scene when null).
    // Its components wake as they are added.
    static GameObject* Create(const std::string& name, Scene* scene = nullptr);
    // Creates a root object for the content loader or tests without running any hook;
    // Runtime::Activate wakes it later. Uses a RectTransform when `rect` is true.
    static GameObject* CreateDormant(const std::string& name, Scene& scene, GameObject* parent, bool rect);

    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    std::string ToString() const override { return name_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activates or deactivates this object with its children; hooks follow at once.
    void SetActive(bool active);

    Scene* scene() const { return scene_; }
    Transform* transform() const { return transform_; }
    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Slash-separated names from the scene root, e.g. "Canvas/GameWon/Continue".
    std::string Path() const;
    // Direct or deeper child by slash-separated relative path; null when there is none.
    GameObject* Find(std::string_view relativePath) const;

    // Moves this object under `parent` (null: the root of its scene), keeping its world pose
    // when `worldPositionStays`.
    void SetParent(GameObject* parent, bool worldPositionStays = true);

    template <class T>
    T* AddComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    // Adds a component made elsewhere (the content loader). It wakes at once when this object is
    // active and not dormant.
    Component* AttachComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsComponentGone(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !IsComponentGone(c.get())) out.push_back(t);
        return out;
    }
    // This object's and its descendants' components of type T (or implementing interface T),
    // depth first in hierarchy order; inactive objects only when asked.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        Walk(includeInactive, [&](Component* c) {
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        });
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        auto all = GetComponentsInChildren<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

    // Offers a named message to every component of this object, in order. Returns whether any
    // component handled it.
    bool SendMessage(std::string_view name, const std::any& argument = {});

    bool IsDormant() const { return dormant_; }

    // Asks for the fields the per-frame passes read (activity, parent, transform) ahead of use
    // (see engine/core/Prefetch.h).
    void PrefetchHotFields() const {
        __builtin_prefetch(&activeSelf_);
        __builtin_prefetch(&transform_);
    }

  private:
    friend class Lifecycle;
    friend class Runtime;  // cloning
    friend class Scene;
    friend class Component;
    GameObject() = default;
    static bool IsComponentGone(const Component* c);
    template <class F>
    void Walk(bool includeInactive, F&& f) const;
    void WalkComponents(bool includeInactive, const std::function<void(Component*)>& f) const;
    // Works activeInHierarchy_ out again from activeSelf_ and the parent's, down the subtree as
    // far as it changes. Called wherever activeSelf_ or parent_ changes (both are private).
    void RefreshActiveInHierarchy();

    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;  // activeSelf_ here and in every ancestor
    bool dormant_ = false;           // built by a loader, hooks not yet allowed
    Scene* scene_ = nullptr;
    GameObject* parent_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class F>
void GameObject::Walk(bool includeInactive, F&& f) const {
    WalkComponents(includeInactive, std::function<void(Component*)>(std::forward<F>(f)));
}

}  // namespace Engine

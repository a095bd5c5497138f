// Component: a behaviour attached to a GameObject. The runtime calls its hooks:
//   Awake      once, when its object is first active in the hierarchy
//   OnEnable / OnDisable   on every change of "active and enabled"
//   Start      once, before the first Update
//   FixedUpdate at each fixed physics step, Update every frame, LateUpdate after animation
//   OnGUI      at the immediate-mode drawing pass
//   OnDestroy  when freed, only if Awake ran
#pragma once

#include <any>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/routines/Enumerator.h"

namespace Engine {

class GameObject;
class Transform;
class Collider;

class Component : public Object {
  public:
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;
    std::string ToString() const override;  // "ObjectName (TypeName)"
    std::string TypeName() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Starts a routine hosted by this component; the first step runs inside this call.
    // Returns an empty handle when the routine ended within that first step.
    RoutineHandle StartRoutine(EnumeratorPtr routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Named messages (GameObject::SendMessage). Return true when the message was handled.
    virtual bool ReceiveMessage(std::string_view name, const std::any& argument);

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    // The per-frame hooks. These bodies mark the component as having no hook of its own, and the
    // pass stops calling it: an override must not call them (there is nothing in them to call).
    virtual void FixedUpdate() { absentHooks_ |= kNoFixedUpdate; }
    virtual void Update() { absentHooks_ |= kNoUpdate; }
    virtual void LateUpdate() { absentHooks_ |= kNoLateUpdate; }
    virtual void OnGUI() { absentHooks_ |= kNoOnGUI; }
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}

    bool IsAwake() const { return awake_; }
    bool IsStarted() const { return started_; }

  private:
    friend class GameObject;
    friend class Lifecycle;
    friend class Runtime;  // cloning
    GameObject* gameObject_ = nullptr;
    unsigned long long wakeOrder_ = 0;  // set by Awake: the order of the registry's lists
    bool enabled_ = true;
    bool awake_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;   // OnEnable ran without a matching OnDisable
    bool destroyHookRan_ = false;  // OnDestroy has been called (it runs once)
    // The per-frame hooks found to be the empty ones above (a type's hooks never change).
    enum : unsigned char { kNoFixedUpdate = 1, kNoUpdate = 2, kNoLateUpdate = 4, kNoOnGUI = 8 };
    unsigned char absentHooks_ = 0;
};

}  // namespace Engine

#include "engine/core/GameObject.h"

namespace Engine {
// Inline: asked for every component of every pass and physics step.
inline Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}
inline bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}
template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
}  // namespace Engine

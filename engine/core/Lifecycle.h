// Lifecycle: the hooks of every component of a runtime, in the order the game relies on.
//
//   Awake      once per component, when its object is first active in the hierarchy (at load,
//              in document order: depth first, components in listed order)
//   OnEnable / OnDisable   on every change of "active and enabled"
//   Start      once, before the component's first Update (the frame's Starts phase)
//   per-frame passes (FixedUpdate, Update, LateUpdate, OnGUI): started, active, enabled ones
//   OnDestroy  once, only for awoken components; Destroy marks at once and frees at frame end
//
// Every hook is called under the runtime's HookErrors policy. The lifecycle also keeps the
// ComponentRegistry (the enabled components by type) in step with OnEnable and OnDisable.
// GameObject and Component report attachment and activation changes through the private entry
// points; everyone else wakes loaded trees with Activate and destroys with Engine::Destroy.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Ref.h"

namespace Engine {

class Component;
class GameObject;
class HookErrors;
class Object;
class Scene;
struct LifeFlag;

class Lifecycle {
  public:
    explicit Lifecycle(HookErrors& errors);
    Lifecycle(const Lifecycle&) = delete;
    Lifecycle& operator=(const Lifecycle&) = delete;

    // Wakes a dormant object tree built by a loader: Awake/OnEnable on every active component in
    // document order.
    void Activate(GameObject& root);
    // Marks `object` (a game object with its tree, or a component) destroyed; frees it in RunDestroys.
    void RequestDestroy(Object* object);

    // The frame's Starts phase: every woken, active and enabled component not yet started, in
    // creation order, including those woken by these Starts.
    void RunStarts();
    // One per-frame pass: `hook` of every started, active and enabled component, in wake order.
    void RunPass(void (Component::*hook)(), const char* hookName);
    // The frame's Destroys phase: OnDisable/OnDestroy of what was destroyed this frame, then free.
    void RunDestroys();
    // Marks every tree of `scene` destroyed, then runs their OnDisable and OnDestroy hooks; the
    // scene's owner frees it afterwards.
    void TearDown(Scene& scene);
    // Drops handles of freed components; nothing to go through when none was freed since the
    // last time (most frames: it is called after every one).
    void Compact();
    // Counts a freed component, for Compact (Component's destructor; any runtime's).
    static void NoteComponentFreed() { componentsFreed_.fetch_add(1, std::memory_order_relaxed); }

    ComponentRegistry& registry() { return registry_; }

  private:
    friend class GameObject;
    friend class Component;
    void OnComponentAttached(Component& c);
    void OnActivationChanged(GameObject& object, bool nowActive);
    void OnEnabledChanged(Component& c);

    void WakeTree(GameObject& object);
    void Wake(Component& c);
    void Enable(Component& c);   // registers, then OnEnable
    void Disable(Component& c);  // unregisters, then OnDisable
    void SetDisabledTree(GameObject& object);
    void RunDestroyHooks(GameObject& object);
    void RunDestroyHook(Component& c);
    void FreeObject(GameObject& object);
    void MarkDestroyRequested(Component& c);
    void MarkTreeDestroyRequested(GameObject& object);

    HookErrors& errors_;
    ComponentRegistry registry_;
    unsigned long long nextWakeOrder_ = 1;
    bool sweepRegistryLater_ = false;         // while a scene is marked destroyed
    std::vector<Ref<Component>> components_;  // every awoken component, in wake order
    static inline std::atomic<unsigned long long> componentsFreed_{0};
    unsigned long long freedAtCompact_ = 0;  // componentsFreed_ when components_ was last compacted
    // For each per-frame hook, the awoken components not yet found without one, in wake order.
    struct Pass {
        void (Component::*hook)();
        unsigned char absentBit;
        std::vector<Ref<Component>> components;
    };
    std::array<Pass, 4> passes_;
    Pass* PassFor(void (Component::*hook)());
    std::vector<Ref<Component>> pendingStarts_;
    // RunStarts' working lists, kept so that components waiting for their Start (under an
    // inactive parent) cost no allocation each frame.
    std::vector<Ref<Component>> startsRunning_, startsWaiting_;
    // Each request keeps the object's life flag, captured when it was made: the drain reads the
    // flag first and never touches an object that went in the meantime (with its scene, say).
    struct PendingDestroy {
        Object* object;
        std::shared_ptr<const LifeFlag> life;
    };
    std::vector<PendingDestroy> pendingDestroys_;
};

}  // namespace Engine

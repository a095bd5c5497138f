/*
 * Drives components from waking through enabling, starting and per-frame hooks to destruction.
 * Waking appends a component's handle to the master list, to every pass list and, until it has
 * started, to the start queue; RunStarts then sets the started flag that RunPass tests. Destroy
 * requests only mark and queue, and RunDestroys frees later by taking objects out of the lists
 * that own them. Hooks can add components, change activation or request destruction in the middle
 * of a walk, so the walks that call hooks go by index and state is tested again after a hook.
 */
#include "engine/core/Lifecycle.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/HookErrors.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace Engine {

namespace {
bool InHiddenScene(const GameObject& o) {
    return o.scene() && o.scene()->hidden;
}
}  // namespace

// Each pass pairs a hook with the bit that, once set in a component's absentHooks_, takes it off
// that pass's list.
Lifecycle::Lifecycle(HookErrors& errors)
    : errors_(errors),
      passes_{{{&Component::FixedUpdate, Component::kNoFixedUpdate, {}},
               {&Component::Update, Component::kNoUpdate, {}},
               {&Component::LateUpdate, Component::kNoLateUpdate, {}},
               {&Component::OnGUI, Component::kNoOnGUI, {}}}} {}

// Returns null for a hook outside the four; RunPass then walks components_ instead.
Lifecycle::Pass* Lifecycle::PassFor(void (Component::*hook)()) {
    for (Pass& pass : passes_)
        if (pass.hook == hook) return &pass;
    return nullptr;
}

// ---------------------------------------------------------------- waking

void Lifecycle::Activate(GameObject& root) {
    // The whole tree loses its dormant mark before the first Awake, so no hook meets a
    // half-dormant tree. The order of this stack does not matter; WakeTree sets the waking order.
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->dormant_ = false;
        for (auto& c : o->children_) stack.push_back(c.get());
    }
    WakeTree(root);
}

void Lifecycle::WakeTree(GameObject& object) {
    // An inactive object ends the walk for its whole subtree; OnActivationChanged walks it again
    // once it is activated.
    if (object.IsDestroyRequested() || !object.activeInHierarchy() || InHiddenScene(object)) return;
    // The size is read again each turn, so a component added by an Awake is reached too. Wake
    // ignores one that is already awake.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (!c.awake_)
            Wake(c);
        else if (c.enabled_ && !c.enabledCalled_ && !c.IsDestroyRequested() && object.activeInHierarchy())
            Enable(c);
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i) WakeTree(*object.children_[i]);
}

void Lifecycle::Wake(Component& c) {
    if (c.awake_ || c.IsDestroyRequested()) return;
    // Set before the hook runs, so a nested call for the same component returns at once.
    c.awake_ = true;
    c.wakeOrder_ = nextWakeOrder_++;
    Ref<Component> self(&c);
    components_.push_back(self);
    // Joins all four lists without asking which hooks the class has; RunPass weeds out the rest.
    for (Pass& pass : passes_) pass.components.push_back(self);
    errors_.Call(c, "Awake", [&] { c.Awake(); });
    // Awake may have freed the component, so the handle is tested before c is read.
    if (!self || c.IsDestroyRequested()) return;
    // If Awake itself switched the component off and on, OnEnabledChanged has already called
    // Enable, and enabledCalled_ prevents a second OnEnable.
    if (c.enabled_ && c.gameObject()->activeInHierarchy() && !c.enabledCalled_) Enable(c);
    // Queued even when disabled, since RunStarts holds it back until it can start. A second entry
    // does no harm: started_ is set by the time it is reached.
    if (self && !c.started_) pendingStarts_.push_back(self);
}

void Lifecycle::Enable(Component& c) {
    // Set before the hook, so a component that disables itself inside OnEnable still gets its
    // OnDisable.
    c.enabledCalled_ = true;
    registry_.Add(c, c.wakeOrder_);
    errors_.Call(c, "OnEnable", [&] { c.OnEnable(); });
}

void Lifecycle::Disable(Component& c) {
    c.enabledCalled_ = false;
    // Must pass the same wakeOrder_ that Add received. The entry may already be gone when the
    // component was marked destroyed earlier.
    registry_.Remove(c, c.wakeOrder_);
    errors_.Call(c, "OnDisable", [&] { c.OnDisable(); });
}

void Lifecycle::OnComponentAttached(Component& c) {
    GameObject* o = c.gameObject();
    if (InHiddenScene(*o)) return;
    if (o->activeInHierarchy()) Wake(c);
}

void Lifecycle::OnActivationChanged(GameObject& object, bool nowActive) {
    if (nowActive)
        WakeTree(object);
    else
        SetDisabledTree(object);
}

// Goes by enabledCalled_ alone, not by the active state, so it serves both deactivated trees and
// trees about to be freed, and skips components already disabled.
void Lifecycle::SetDisabledTree(GameObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.enabledCalled_) Disable(c);
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i) SetDisabledTree(*object.children_[i]);
}

void Lifecycle::OnEnabledChanged(Component& c) {
    // Under an inactive object only enabled_ changes; WakeTree acts on it when the object becomes
    // active.
    if (!c.gameObject()->activeInHierarchy()) return;
    if (c.enabled_) {
        if (!c.awake_) {
            Wake(c);
        } else if (!c.enabledCalled_ && !c.IsDestroyRequested()) {
            Ref<Component> self(&c);
            Enable(c);
            if (self && !c.started_) pendingStarts_.push_back(self);
        }
    } else if (c.enabledCalled_) {
        Disable(c);
    }
}

// ---------------------------------------------------------------- frame passes

void Lifecycle::RunStarts() {
    // Repeats until a round starts nothing. With A and B queued, B inactive and A's Start waking
    // C: round one starts A and leaves B, C; round two starts C and leaves B; round three starts
    // none, and B stays queued for the next frame.
    for (;;) {
        // Starts may enable components, which queue in pendingStarts_ behind those still waiting.
        startsRunning_.clear();
        // The swap leaves pendingStarts_ free for hooks to append to while this round's list is
        // walked.
        startsRunning_.swap(pendingStarts_);
        startsWaiting_.clear();
        bool progressed = false;
        for (auto& ref : startsRunning_) {
            Component* c = ref.get();
            if (!c || c->started_ || c->IsDestroyRequested()) continue;
            if (!c->isActiveAndEnabled() || InHiddenScene(*c->gameObject())) {
                startsWaiting_.push_back(ref);
                continue;
            }
            c->started_ = true;
            progressed = true;
            errors_.Call(*c, "Start", [&] { c->Start(); });
        }
        startsWaiting_.insert(startsWaiting_.end(), pendingStarts_.begin(), pendingStarts_.end());
        pendingStarts_.swap(startsWaiting_);
        if (!progressed) break;
    }
    startsRunning_.clear();
    startsWaiting_.clear();
}

void Lifecycle::RunPass(void (Component::*hook)(), const char* hookName) {
    Pass* pass = PassFor(hook);
    // Hooks may wake components and make this vector reallocate, so elements are reached by index
    // and no iterator is held.
    std::vector<Ref<Component>>& list = pass ? pass->components : components_;
    const unsigned char absent = pass ? pass->absentBit : 0;
    // Components woken by this pass wait for their Start; the count is taken once.
    std::size_t count = list.size();
    bool drop = false;
    constexpr std::size_t kStep = 4;  // components asked for ahead (see engine/core/Prefetch.h)
    for (std::size_t i = 0; i < count; ++i) {
        // Two stages: at i = 0 the component at 8 is prefetched, while the one at 4, requested
        // earlier in a running loop, is read to prefetch its game object.
        if (i + 2 * kStep < count) list[i + 2 * kStep].PrefetchTarget();
        if (i + kStep < count)
            if (const Component* ahead = list[i + kStep].get(); ahead && ahead->gameObject_)
                ahead->gameObject_->PrefetchHotFields();
        Component* c = list[i].get();
        // Erasing here would shift the entries still to be visited, so the loop only notes that a
        // sweep is due.
        if (!c || (c->absentHooks_ & absent)) {
            drop = true;
            continue;
        }
        if (c->IsDestroyRequested() || !c->started_ || !c->isActiveAndEnabled()) continue;
        if (InHiddenScene(*c->gameObject())) continue;
        errors_.Call(*c, hookName, [&] { (c->*hook)(); });
    }
    // Those found without the hook (in this pass or before) leave its list for good.
    if (drop && pass)
        std::erase_if(list, [absent](const Ref<Component>& r) { return !r || (r->absentHooks_ & absent); });
}

void Lifecycle::Compact() {
    // The counter is shared by all runtimes, so a component freed elsewhere costs one needless
    // sweep here but none is missed. Pass lists are not swept here; RunPass drops their dead
    // handles.
    const unsigned long long freed = componentsFreed_.load(std::memory_order_relaxed);
    if (freed == freedAtCompact_) return;
    freedAtCompact_ = freed;
    std::erase_if(components_, [](const Ref<Component>& r) { return !r; });
}

// ---------------------------------------------------------------- destruction

// A component marked destroyed leaves the registry at once (its OnDisable comes with the frees).
void Lifecycle::MarkDestroyRequested(Component& c) {
    c.MarkDestroyRequested();
    // enabledCalled_ stays set, so the later Disable still runs OnDisable.
    if (c.enabledCalled_ && !sweepRegistryLater_) registry_.Remove(c, c.wakeOrder_);
}

void Lifecycle::MarkTreeDestroyRequested(GameObject& object) {
    object.MarkDestroyRequested();
    for (auto& c : object.components_) MarkDestroyRequested(*c);
    for (auto& child : object.children_) MarkTreeDestroyRequested(*child);
}

void Lifecycle::RequestDestroy(Object* object) {
    // Also drops a request for a child of a tree already marked, since marking covers all
    // descendants.
    if (!object || object->IsDestroyRequested()) return;
    if (dynamic_cast<Transform*>(object)) return;  // a transform goes only with its object
    if (auto* go = dynamic_cast<GameObject*>(object))
        MarkTreeDestroyRequested(*go);
    else if (auto* c = dynamic_cast<Component*>(object))
        MarkDestroyRequested(*c);
    else
        object->MarkDestroyRequested();
    pendingDestroys_.push_back({object, object->Life()});
}

void Lifecycle::RunDestroyHook(Component& c) {
    if (!c.awake_ || c.destroyHookRan_) return;
    // Set before the hook, so a nested walk cannot run OnDestroy twice.
    c.destroyHookRan_ = true;
    errors_.Call(c, "OnDestroy", [&] { c.OnDestroy(); });
}

// An object's own components get OnDestroy before those of its children.
void Lifecycle::RunDestroyHooks(GameObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) RunDestroyHook(*object.components_[i]);
    for (std::size_t i = 0; i < object.children_.size(); ++i) RunDestroyHooks(*object.children_[i]);
}

void Lifecycle::RunDestroys() {
    // Destroys requested by the hooks below land in the emptied queue and are handled in this same
    // call.
    while (!pendingDestroys_.empty()) {
        auto batch = std::move(pendingDestroys_);
        pendingDestroys_.clear();
        // An object freed with its parent or its scene since its request is gone: skip it unread.
        for (auto& [object, life] : batch) {
            if (!life->alive) continue;
            if (auto* go = dynamic_cast<GameObject*>(object)) {
                FreeObject(*go);
            } else if (auto* c = dynamic_cast<Component*>(object)) {
                if (c->enabledCalled_) Disable(*c);
                RunDestroyHook(*c);
                // The hooks may have freed the component, so its flag is read before its game
                // object is.
                if (!life->alive) continue;
                auto& list = c->gameObject()->components_;
                auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
                if (it != list.end()) {
                    // Taken out of the list first and freed at the closing brace, so the list is
                    // already consistent when the destructor runs.
                    auto doomed = std::move(*it);
                    list.erase(it);
                }
            }
        }
    }
}

void Lifecycle::FreeObject(GameObject& object) {
    // A copy of the shared pointer, so the flag can still be read if a hook frees the object.
    auto life = object.Life();
    SetDisabledTree(object);
    RunDestroyHooks(object);
    if (!life->alive) return;
    // A root has no parent and is owned by its scene. Freeing it frees the children it owns.
    auto& list = object.parent_ ? object.parent_->children_ : object.scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &object; });
    if (it != list.end()) {
        auto doomed = std::move(*it);
        list.erase(it);
    }
}

void Lifecycle::TearDown(Scene& scene) {
    // The whole scene is marked destroyed before any hook runs, so a hook that destroys another
    // object of the scene (or looks one up) finds it gone instead of queueing a pointer into memory
    // freed afterwards. Then the hooks, for the whole scene.
    sweepRegistryLater_ = true;  // one sweep instead of one removal per component
    for (std::size_t i = 0; i < scene.roots_.size(); ++i) MarkTreeDestroyRequested(*scene.roots_[i]);
    sweepRegistryLater_ = false;
    // Comes after the marking it relies on and before the hooks, so they no longer find this
    // scene's components in the registry.
    registry_.RemoveDestroyed();
    // All roots get their OnDisable before the first OnDestroy of the scene runs.
    for (std::size_t i = 0; i < scene.roots_.size(); ++i) SetDisabledTree(*scene.roots_[i]);
    for (std::size_t i = 0; i < scene.roots_.size(); ++i) RunDestroyHooks(*scene.roots_[i]);
}

}  // namespace Engine

// Runtime: the running world, and the thin owner of its parts:
//   LoadedScenes      the scene manager: loaded scenes, pending loads and unloads, template scene
//   Lifecycle         Awake/OnEnable/Start/OnDisable/OnDestroy, the per-frame passes, the destroy
//                     queue, and the ComponentRegistry (enabled components by type)
//   RoutineScheduler  routines hosted by components
//   FrameHooks        the modules' hooks, by phase; the frame's order is kFrameTable (FramePhases.h)
//   Clock             the frame clock (read through Engine::Time)
//   HookErrors        what a throwing hook does: Throw (default) or LogAndContinue
// plus cloning (Instantiate, through the ComponentCloner) and per-module services.
//
// Exactly one Runtime is current at a time (the app's, or a test's); the static facades
// (Time, SceneManager, FindFirstObjectByType, Instantiate, Destroy) talk to it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Event.h"
#include "engine/core/FramePhases.h"
#include "engine/core/GameObject.h"
#include "engine/core/HookErrors.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/LoadedScenes.h"
#include "engine/core/Ref.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Scene.h"
#include "engine/routines/Enumerator.h"

namespace Engine {

class Component;
class ComponentCloner;
class SceneFileLoader;

class Runtime {
  public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();  // throws MissingObjectError when there is none
    static Runtime* TryCurrent();

    // Gives the runtime the content module's scene file loader and component cloner (both must
    // outlive it). Without them only registered scenes load, and Instantiate throws saying so.
    void InstallContent(const SceneFileLoader& loader, const ComponentCloner& cloner);

    // One frame of `dt` unscaled seconds: the rows of kFrameTable, in order.
    void Tick(float dt);
    // The start of the next frame on its own: the clock advanced by `dt` and the rows of kFrameTable
    // from the first up to `through`: the Scenes row (pending unloads and loads, sceneLoaded), and
    // the Starts row too when asked (the Start of what the loads woke). The Tick that follows runs
    // the rest of that frame with the same `dt`. A runner calls it when scenes are pending, so
    // that loading happens before its frame, not in it: what a load does (and what is readied for
    // drawing after it, which then includes what Start set up) is the load's cost, and the frame
    // that first shows the scene only draws it.
    void BeginTick(float dt, FramePhase through = FramePhase::Scenes);
    bool HasPendingScenes() const { return scenes_.HasPending(); }
    // True while pending scene loads are being completed (their creation hooks are running).
    bool IsLoadingScenes() const { return scenes_.Processing(); }
    long FrameCount() const { return clock_.frameCount(); }

    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }
    HookErrors& hookErrors() { return errors_; }

    // --- scenes (the scene manager's operations, kept here for callers)
    LoadedScenes& scenes() { return scenes_; }
    void LoadScene(const std::string& pathOrName, LoadSceneMode mode) { scenes_.Load(pathOrName, mode); }
    void UnloadSceneAsync(const std::string& pathOrName) { scenes_.UnloadAsync(pathOrName); }
    Event<SceneHandle, LoadSceneMode> sceneLoaded;  // after a loaded scene's Awakes, before its Starts
    void RegisterScene(const std::string& name, SceneBuilder builder) {
        scenes_.Register(name, std::move(builder));
    }
    void ProcessPendingScenes() { scenes_.ProcessPending(); }
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return scenes_.All(); }
    Scene* ActiveScene() const { return scenes_.Active(); }
    Scene* FindScene(unsigned long long id) const { return scenes_.Find(id); }
    Scene* FindSceneByNameOrPath(const std::string& nameOrPath) const {
        return scenes_.FindByNameOrPath(nameOrPath);
    }
    Scene& TemplateScene() { return scenes_.Templates(); }
    Scene& CreateScene(const std::string& name) { return scenes_.Create(name); }

    // --- objects
    Lifecycle& lifecycle() { return lifecycle_; }
    // Wakes a dormant object tree built by a loader (Lifecycle::Activate).
    void Activate(GameObject& root) { lifecycle_.Activate(root); }
    // Clones `original` (with children and authored fields) under `parent`, or at the root of
    // the parent's / active scene when parent is null. Internal references are remapped.
    GameObject* Instantiate(const GameObject& original, GameObject* parent);

    // The active and enabled components of type T (derived types and interfaces included) in wake
    // order, kept up to date by the lifecycle: the lookup for per-frame code. A live list; see
    // ComponentRegistry.
    template <class T>
    const std::vector<T*>& Enabled() {
        return lifecycle_.registry().Enabled<T>();
    }
    // Every live component of the loaded (non-hidden) scenes in hierarchy order, woken or not: a
    // walk of the scenes, for lookups made once (creation hooks, tools), not for every frame.
    void ForEachComponent(bool includeInactive, const std::function<bool(Component*)>& visit) const;

    // --- routines
    RoutineHandle StartRoutine(Component& host, EnumeratorPtr routine) {
        return routines_.Start(host, std::move(routine), clock_.frameCount());
    }
    void StopRoutine(RoutineHandle handle) { routines_.Stop(handle); }
    void StopAllRoutines(const Component& host) { routines_.StopAll(host); }
    std::size_t RunningRoutineCount() const { return routines_.RunningCount(); }

    // --- per-frame hooks for modules (input, physics, animation, rendering), by phase
    EventToken AddHook(FramePhase phase, std::function<void()> hook) {
        return hooks_.Add(phase, std::move(hook));
    }
    void RemoveHook(FramePhase phase, EventToken token) { hooks_.Remove(phase, token); }

    // --- per-runtime module state, made on first use and dropped with the runtime
    template <class T>
    T& Service() {
        auto it = services_.find(typeid(T));
        if (it == services_.end()) it = services_.emplace(typeid(T), std::make_shared<T>()).first;
        return *std::static_pointer_cast<T>(it->second);
    }
    template <class T>
    T* TryService() {
        auto it = services_.find(typeid(T));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

  private:
    void RunPhase(const FramePhaseRow& row);
    void RunFixedSteps(const FramePhaseRow& row);

    // Declared in dependency order: the scenes go first at destruction (their OnDestroy hooks may
    // still use services, routines and the clock).
    Clock clock_;
    HookErrors errors_;
    std::map<std::type_index, std::shared_ptr<void>> services_;
    FrameHooks hooks_;
    RoutineScheduler routines_;
    Lifecycle lifecycle_;
    LoadedScenes scenes_;
    const ComponentCloner* cloner_ = nullptr;
    std::size_t rowsBegun_ = 0;  // of the frame that BeginTick began; the next Tick runs the rest
    float fixedAccumulator_ = 0;
    Runtime* previous_ = nullptr;
};

enum class FindObjectsInactive { Exclude, Include };

// First component of type T (or implementing interface T) among the objects of the loaded
// scenes, in scene load order and hierarchy order, woken or not (so a creation hook finds a
// collaborator later in the document). A walk of the scenes: per-frame code uses Enabled<T>().
template <class T>
T* FindFirstObjectByType(FindObjectsInactive inactive = FindObjectsInactive::Exclude) {
    T* found = nullptr;
    Runtime::Current().ForEachComponent(inactive == FindObjectsInactive::Include, [&](Component* c) {
        found = dynamic_cast<T*>(c);
        return found == nullptr;
    });
    return found;
}
template <class T>
std::vector<T*> FindObjectsByType(FindObjectsInactive inactive = FindObjectsInactive::Exclude) {
    std::vector<T*> out;
    Runtime::Current().ForEachComponent(inactive == FindObjectsInactive::Include, [&](Component* c) {
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return true;
    });
    return out;
}

// Clones a template or scene object under `parent`; returns the clone's root.
GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
template <class T>
T* Instantiate(const T& original, GameObject* parent = nullptr) {
    GameObject* clone = Instantiate(*original.gameObject(), parent);
    return clone->template GetComponent<T>();
}

namespace SceneManager {
void LoadScene(const std::string& pathOrName, LoadSceneMode mode = LoadSceneMode::Single);
void UnloadSceneAsync(const std::string& pathOrName);
Event<SceneHandle, LoadSceneMode>& sceneLoaded();
}  // namespace SceneManager

}  // namespace Engine

// Runtime: the running world. It owns the loaded scenes, the component lifecycle, the routine
// scheduler, the frame clock and the per-module services, and steps one frame per Tick.
//
// Frame order: pending scene unloads and loads (Awakes, sceneLoaded) -> pending Starts ->
// Input hooks -> fixed steps (FixedUpdate, FixedStep hooks) -> Updates -> routines ->
// Animation hooks -> LateUpdates -> GUI (OnGUI, Gui hooks) -> Render hooks -> deferred destroys.
//
// Exactly one Runtime is current at a time (the app's, or a test's); the static facades
// (Time, SceneManager, FindFirstObjectByType) talk to it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/routines/Enumerator.h"

namespace Engine {

class Component;
class GameObject;

enum class FramePhase { Input, FixedStep, Animation, Gui, Render, EndOfFrame };

// Builds a scene's objects; used for scenes that are not content files (tests, tools).
using SceneBuilder = std::function<void(Scene&)>;
// Builds a scene from a content file path (installed by the content loader).
using SceneFileLoader = std::function<void(Scene&, const std::string& filePath)>;

class Runtime {
  public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();  // throws MissingObjectError when there is none
    static Runtime* TryCurrent();

    // One frame of `dt` unscaled seconds.
    void Tick(float dt);
    long FrameCount() const { return frameCount_; }

    // --- frame clock
    float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1, fixedDeltaTime = 0.02f;
    double time = 0, unscaledTime = 0;

    // --- scenes
    void LoadScene(const std::string& pathOrName, LoadSceneMode mode);  // completes next frame
    void UnloadSceneAsync(const std::string& pathOrName);               // completes next frame
    Event<SceneHandle, LoadSceneMode> sceneLoaded;
    void RegisterScene(const std::string& name, SceneBuilder builder);
    void SetSceneFileLoader(SceneFileLoader loader) { fileLoader_ = std::move(loader); }
    // Resolves a scene name or path to a content file path; empty when unknown.
    std::function<std::string(const std::string&)> resolveScenePath;
    // Loads pending scenes now (the first frame does this itself).
    void ProcessPendingScenes();
    const std::vector<std::unique_ptr<Scene>>& Scenes() const { return scenes_; }
    Scene* ActiveScene() const;
    Scene* FindScene(unsigned long long id) const;
    Scene* FindSceneByNameOrPath(const std::string& nameOrPath) const;
    // A scene of its own for template objects: hidden from lookups, never updated.
    Scene& TemplateScene();
    // Creates an empty scene now (tests and tools). Its objects wake as they are activated.
    Scene& CreateScene(const std::string& name);

    // --- objects
    // Wakes a dormant object tree built by a loader: Awake/OnEnable on every active component
    // in document order.
    void Activate(GameObject& root);
    void RequestDestroy(Object* object);
    // Clones `original` (with children and authored fields) under `parent`, or at the root of
    // the parent's / active scene when parent is null. Internal references are remapped.
    GameObject* Instantiate(const GameObject& original, GameObject* parent);
    // Installed by the type registry: a new component of the same type, and the copy of its fields.
    std::function<std::unique_ptr<Component>(const Component&)> cloneComponent;
    std::function<void(Component& dst, const Component& src, const std::function<Object*(Object*)>& remap)>
        copyFields;

    // Every live component of the loaded (non-hidden) scenes in hierarchy order.
    void ForEachComponent(bool includeInactive, const std::function<bool(Component*)>& visit) const;

    // --- routines
    RoutineHandle StartRoutine(Component& host, EnumeratorPtr routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines(const Component& host);
    std::size_t RunningRoutineCount() const;

    // --- per-frame hooks for modules (input, physics, animation, rendering)
    EventToken AddHook(FramePhase phase, std::function<void()> hook);
    void RemoveHook(FramePhase phase, EventToken token);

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

    // Internal: lifecycle entry points used by GameObject.
    void OnComponentAttached(Component& c);
    void OnActivationChanged(GameObject& object, bool nowActive);
    void OnEnabledChanged(Component& c);

  private:
    struct PendingLoad {
        std::string pathOrName;
        LoadSceneMode mode;
    };
    struct RoutineRecord;

    void LoadNow(const PendingLoad& load);
    void UnloadNow(Scene& scene);
    void FreeObject(GameObject& object);
    void WakeTree(GameObject& object);
    void Wake(Component& c);
    void RunStarts();
    void StepRoutines();
    static bool StepRecord(RoutineRecord& r);
    void RunDestroys();
    void RunHooks(FramePhase phase);
    void CallOnEachActive(void (Component::*hook)());
    void SetDisabledTree(GameObject& object);
    static void MarkTreeDestroyRequested(GameObject& object);
    static void RunDestroyHook(Component& c);
    void Compact();

    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> templateScene_;
    std::vector<PendingLoad> pendingLoads_;
    std::vector<std::string> pendingUnloads_;
    std::map<std::string, SceneBuilder> builders_;
    SceneFileLoader fileLoader_;
    unsigned long long nextSceneId_ = 1;
    Scene* activeScene_ = nullptr;

    std::vector<Ref<Component>> components_;  // every awoken component, in wake order
    std::vector<Ref<Component>> pendingStarts_;
    // Each request keeps the object's life flag, captured when it was made: the drain reads the
    // flag first and never touches an object that went in the meantime (with its scene, say).
    struct PendingDestroy {
        Object* object;
        std::shared_ptr<const LifeFlag> life;
    };
    std::vector<PendingDestroy> pendingDestroys_;

    std::vector<std::unique_ptr<RoutineRecord>> routines_;
    std::unordered_map<unsigned long long, RoutineRecord*> routineById_;  // the unfinished ones
    unsigned long long nextRoutineId_ = 1;

    std::map<FramePhase, std::vector<std::pair<EventToken, std::function<void()>>>> hooks_;
    EventToken nextHook_ = 1;
    std::map<std::type_index, std::shared_ptr<void>> services_;
    long frameCount_ = 0;
    float fixedAccumulator_ = 0;
    bool inFrame_ = false;
    Runtime* previous_ = nullptr;
};

enum class FindObjectsInactive { Exclude, Include };

// First component of type T (or implementing interface T) among the objects of the loaded
// scenes, in scene load order and hierarchy order.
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

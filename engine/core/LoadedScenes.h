// LoadedScenes: the scene manager of a runtime. It owns the loaded scenes and the template scene,
// queues load and unload requests and completes them in the frame's Scenes phase.
//
// A request made during a frame completes at the start of the next frame step. Pending requests
// are completed in a loop (unloads first): a load requested by the creation hooks of a scene being
// loaded completes in the same step. Loading a scene builds it dormant (from a registered builder,
// or from a content file through the SceneFileLoader), then wakes its roots in document order, then
// raises sceneLoaded. A Single load first unloads every scene. Unloading marks the scene's whole
// trees destroyed, runs their OnDisable/OnDestroy hooks and frees the scene.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Scene.h"

namespace Engine {

class Lifecycle;
class SceneFileLoader;

// Builds a scene's objects; used for scenes that are not content files (tests, tools).
using SceneBuilder = std::function<void(Scene&)>;

class LoadedScenes {
  public:
    // `sceneLoaded` is raised after each load (it belongs to the owner, who outlives this).
    LoadedScenes(Lifecycle& lifecycle, Event<SceneHandle, LoadSceneMode>& sceneLoaded)
        : lifecycle_(lifecycle), sceneLoaded_(sceneLoaded) {}
    ~LoadedScenes();
    LoadedScenes(const LoadedScenes&) = delete;
    LoadedScenes& operator=(const LoadedScenes&) = delete;

    void Load(const std::string& pathOrName, LoadSceneMode mode);  // completes next frame
    void UnloadAsync(const std::string& pathOrName);               // completes next frame
    // Completes the pending requests now (the frame's Scenes phase).
    void ProcessPending();
    bool HasPending() const { return !pendingLoads_.empty() || !pendingUnloads_.empty(); }
    // True inside ProcessPending: the creation hooks now running belong to a scene load, which
    // raises sceneLoaded when it is done.
    bool Processing() const { return processing_; }

    // A scene made by `builder` under `name`; found before content files of the same name.
    void Register(const std::string& name, SceneBuilder builder);
    // Where scenes that are content files come from; without one only registered scenes load.
    void SetFileLoader(const SceneFileLoader* loader) { fileLoader_ = loader; }

    const std::vector<std::unique_ptr<Scene>>& All() const { return scenes_; }
    Scene* Active() const { return active_; }
    Scene* Find(unsigned long long id) const;
    Scene* FindByNameOrPath(const std::string& nameOrPath) const;
    // A scene of its own for template objects: hidden from lookups, never updated.
    Scene& Templates();
    // Creates an empty scene now (tests and tools). Its objects wake as they are activated.
    Scene& Create(const std::string& name);
    // Unloads every scene and drops the template scene (the runtime's end).
    void UnloadAll();

  private:
    struct PendingLoad {
        std::string pathOrName;
        LoadSceneMode mode;
    };
    void LoadNow(const PendingLoad& load);
    void UnloadNow(Scene& scene);

    Lifecycle& lifecycle_;
    Event<SceneHandle, LoadSceneMode>& sceneLoaded_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> templates_;
    std::vector<PendingLoad> pendingLoads_;
    std::vector<std::string> pendingUnloads_;
    std::map<std::string, SceneBuilder> builders_;
    const SceneFileLoader* fileLoader_ = nullptr;
    unsigned long long nextId_ = 1;
    Scene* active_ = nullptr;
    bool processing_ = false;
};

}  // namespace Engine

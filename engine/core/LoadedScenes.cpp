/*
 * Turns queued requests into scenes that are built, woken and later freed. ProcessPending drains
 * the queues through LoadNow and UnloadNow, which leave the running of hooks to the Lifecycle;
 * that must outlive this object, because the destructor still unloads. The active scene is a plain
 * pointer into the owned list, so each removal has to repair it.
 */
#include "engine/core/LoadedScenes.h"

#include <algorithm>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/SceneFileLoader.h"

namespace Engine {

LoadedScenes::~LoadedScenes() {
    UnloadAll();
}

void LoadedScenes::Register(const std::string& name, SceneBuilder builder) {
    builders_[name] = std::move(builder);
}

void LoadedScenes::Load(const std::string& pathOrName, LoadSceneMode mode) {
    pendingLoads_.push_back({pathOrName, mode});
}

void LoadedScenes::UnloadAsync(const std::string& pathOrName) {
    pendingUnloads_.push_back(pathOrName);
}

void LoadedScenes::ProcessPending() {
    // Restores the earlier value even when a load throws, and a nested call leaves the flag true
    // for the outer one.
    struct Processing {
        bool& flag;
        bool was = flag;
        explicit Processing(bool& f) : flag(f) { flag = true; }
        ~Processing() { flag = was; }
    } processing(processing_);
    while (!pendingUnloads_.empty() || !pendingLoads_.empty()) {
        if (!pendingUnloads_.empty()) {
            auto unloads = std::move(pendingUnloads_);
            pendingUnloads_.clear();
            // Names are looked up one at a time, so a second request for a scene just unloaded
            // finds nothing and is ignored.
            for (auto& name : unloads)
                if (Scene* s = FindByNameOrPath(name)) UnloadNow(*s);
            // Goes back to the test, so unloads queued by these hooks still precede the next load.
            continue;
        }
        // Copied and removed before loading: hooks may append to the queue, and a load that throws
        // is not tried again.
        PendingLoad load = pendingLoads_.front();
        pendingLoads_.erase(pendingLoads_.begin());
        LoadNow(load);
    }
}

Scene& LoadedScenes::Create(const std::string& name) {
    scenes_.push_back(std::make_unique<Scene>(name, name, nextId_++));
    if (!active_) active_ = scenes_.back().get();
    return *scenes_.back();
}

void LoadedScenes::LoadNow(const PendingLoad& load) {
    std::string name = load.pathOrName, path = load.pathOrName;
    SceneBuilder builder;
    if (auto it = builders_.find(load.pathOrName); it != builders_.end()) {
        builder = it->second;
    } else {
        if (!fileLoader_)
            throw MissingObjectError("Scene '" + load.pathOrName +
                                     "' couldn't be loaded: no scene by that name, and this runtime reads no "
                                     "scene files (Content::Install gives it the content loader)");
        std::string contentPath = fileLoader_->ResolveScenePath(load.pathOrName);
        if (contentPath.empty())
            throw MissingObjectError("Scene '" + load.pathOrName +
                                     "' couldn't be loaded: no scene by that name or path");
        path = contentPath;
        // "levels/Cave.scene" gives the file "Cave.scene" and the name "Cave"; only the last dot
        // counts.
        auto slash = contentPath.find_last_of('/');
        std::string file = slash == std::string::npos ? contentPath : contentPath.substr(slash + 1);
        auto dot = file.find_last_of('.');
        name = dot == std::string::npos ? file : file.substr(0, dot);
        builder = [loader = fileLoader_, contentPath](Scene& s) { loader->LoadSceneFile(s, contentPath); };
    }

    // An unknown name has thrown by now with the old scenes intact. A builder that fails later
    // does so after they are gone.
    if (load.mode == LoadSceneMode::Single) {
        while (!scenes_.empty()) UnloadNow(*scenes_.back());
        active_ = nullptr;
    }
    auto scene = std::make_unique<Scene>(name, path, nextId_++);
    scene->loading = true;
    builder(*scene);  // a failure discards the half-built scene: nothing in it has woken
    scene->loading = false;
    Scene* raw = scene.get();
    // Listed before its roots wake, so their hooks can already find the scene.
    scenes_.push_back(std::move(scene));
    if (!active_) active_ = raw;
    // The index loop also reaches roots added by these hooks.
    for (std::size_t i = 0; i < raw->roots_.size(); ++i) lifecycle_.Activate(*raw->roots_[i]);
    sceneLoaded_.Invoke(SceneHandle(raw), load.mode);
}

void LoadedScenes::UnloadNow(Scene& scene) {
    // Runs while the scene is still listed and in memory, as its hooks may use both.
    lifecycle_.TearDown(scene);
    if (active_ == &scene) active_ = nullptr;
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == &scene; });
    if (it != scenes_.end()) {
        auto doomed = std::move(*it);
        // Unlisted before it is freed, so destructors cannot find it through the lookups.
        scenes_.erase(it);
        doomed.reset();
    }
    if (!active_ && !scenes_.empty()) active_ = scenes_.front().get();
    // Handles go dead only with the free above, so compacting earlier would miss them.
    lifecycle_.Compact();
}

void LoadedScenes::UnloadAll() {
    while (!scenes_.empty()) UnloadNow(*scenes_.back());
    // Needs no TearDown: its objects never woke, so no hooks are due.
    templates_.reset();
}

Scene* LoadedScenes::Find(unsigned long long id) const {
    for (auto& s : scenes_)
        if (s->id() == id) return s.get();
    return nullptr;
}

// Every path is tried before any name, so a path match wins over an earlier scene that merely has
// that name.
Scene* LoadedScenes::FindByNameOrPath(const std::string& nameOrPath) const {
    for (auto& s : scenes_)
        if (s->path() == nameOrPath) return s.get();
    for (auto& s : scenes_)
        if (s->name() == nameOrPath) return s.get();
    return nullptr;
}

// Built on first use and kept out of scenes_, so lookups and Single loads pass it by.
Scene& LoadedScenes::Templates() {
    if (!templates_) {
        templates_ = std::make_unique<Scene>("(templates)", "(templates)", nextId_++);
        templates_->hidden = true;
        templates_->loading = true;  // template objects never wake
    }
    return *templates_;
}

}  // namespace Engine

/*
 * Resolves paths among a scene's roots, and turns handles into scenes by looking their id up in
 * the current runtime on each call.
 */
#include "engine/core/Scene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace Engine {

Scene::~Scene() {
    roots_.clear();
}

GameObject* Scene::Find(const std::string& path) const {
    std::string head = path, rest;
    if (auto slash = path.find('/'); slash != std::string::npos) {
        head = path.substr(0, slash);
        rest = path.substr(slash + 1);
    }
    // "A/B/C" looks for root "A", then "B/C" below it. When that fails, the next root named "A" is
    // tried.
    for (auto& root : roots_) {
        if (root->name() != head || root->IsDestroyRequested()) continue;
        if (rest.empty()) return root.get();
        if (GameObject* found = root->Find(rest)) return found;
    }
    return nullptr;
}

bool SceneHandle::IsValid() const {
    return Get() != nullptr;
}

Scene* SceneHandle::Get() const {
    if (id_ == 0) return nullptr;
    Runtime* rt = Runtime::TryCurrent();
    return rt ? rt->FindScene(id_) : nullptr;
}

}  // namespace Engine

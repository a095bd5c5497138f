// SceneFileLoader: how the scene manager reads scenes that are content files. The content module
// implements it (Content::Install gives the runtime its loader); the core cannot link that module,
// which builds on it.
#pragma once

#include <string>

namespace Engine {

class Scene;

class SceneFileLoader {
  public:
    virtual ~SceneFileLoader() = default;
    // The content path of a scene name ("Core") or path ("scenes/Core.json"); empty when unknown.
    virtual std::string ResolveScenePath(const std::string& nameOrPath) const = 0;
    // Builds the objects of the scene file at `contentPath` into `scene`, dormant (no hook runs).
    virtual void LoadSceneFile(Scene& scene, const std::string& contentPath) const = 0;
};

}  // namespace Engine

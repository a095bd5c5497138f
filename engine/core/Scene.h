// Scene: a loaded set of root objects. SceneHandle is the value the scene manager hands out;
// it stays valid while its scene is loaded.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Engine {

class GameObject;

class Scene {
  public:
    Scene(std::string name, std::string path, unsigned long long id)
        : name_(std::move(name)), path_(std::move(path)), id_(id) {}
    ~Scene();
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    unsigned long long id() const { return id_; }
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    // Hidden scenes (the template store) are skipped by every lookup and never updated.
    bool hidden = false;
    // True while a loader builds the scene: objects made meanwhile stay dormant until it wakes them.
    bool loading = false;
    // Root object by slash-separated path from the scene root; null when there is none.
    GameObject* Find(const std::string& path) const;

  private:
    friend class GameObject;
    friend class Lifecycle;
    friend class LoadedScenes;
    friend class Runtime;  // cloning
    std::string name_, path_;
    unsigned long long id_;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

class SceneHandle {
  public:
    SceneHandle() = default;
    explicit SceneHandle(const Scene* scene)
        : id_(scene ? scene->id() : 0),
          name_(scene ? scene->name() : ""),
          path_(scene ? scene->path() : "") {}
    bool IsValid() const;  // the scene is still loaded
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    Scene* Get() const;  // null when not loaded
    bool operator==(const SceneHandle& o) const { return id_ == o.id_; }

  private:
    unsigned long long id_ = 0;
    std::string name_, path_;
};

enum class LoadSceneMode { Single, Additive };

}  // namespace Engine

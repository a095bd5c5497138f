// SceneReference: an authored reference to a scene by its content path ("scenes/MainMenu.json").
// It reads as the path wherever a path is wanted.
#pragma once

#include <string>

#include "engine/reflect/Fields.h"

class SceneReference {
  public:
    SceneReference() = default;
    explicit SceneReference(std::string scenePath) : scenePath(std::move(scenePath)) {}

    std::string scenePath;

    const std::string& ScenePath() const { return scenePath; }
    void SetScenePath(std::string path) { scenePath = std::move(path); }
    operator const std::string&() const { return scenePath; }

    // Authoring hooks around (de)serialization; the path needs no fixing up at run time.
    void OnBeforeSerialize() {}
    void OnAfterDeserialize() {}

    static void Describe(Engine::Fields<SceneReference>& f) { f("scenePath", &SceneReference::scenePath); }
};

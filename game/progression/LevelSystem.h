// LevelSystem: turns the persistent stage counter into a level and drives the scene changes of the
// game loop. The authored levels are played round-robin: the stage (levels won so far) picks the
// level by remainder and the variation (completed passes through the list) by quotient, and the
// variation reaches the level in LevelLoaded so that each stage always has the same layout.
//
// One loop per core-scene lifetime: at creation the main menu scene is loaded on top of the core
// scene; LoadNextScene swaps it for the level of the current stage; when that level scene has loaded
// (its components awake and subscribed) LevelLoaded goes out; the minigame calls Win or Lose once;
// the won or lost screen calls Reload, which loads the core scene singly and starts afresh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Scene.h"
#include "engine/reflect/Fields.h"
#include "game/core/IViewable.h"
#include "game/core/SceneSingleton.h"
#include "game/progression/SceneReference.h"

class LevelSystem : public SceneSingleton<LevelSystem>, public IViewable {
  public:
    SceneReference coreScene;
    SceneReference mainMenuScene;
    // The level scenes in play order; at least one.
    std::vector<SceneReference> levels;
    // In a development build, whether a win advances the stage (false replays the same level).
    bool canProgress = true;

    static void Describe(Engine::Fields<LevelSystem>& f);

    // Level scene names (file names without extension of `levels`), built at creation.
    const std::vector<std::string>& Levels() const { return levels_; }
    std::int32_t CurrentStage() const;
    std::int32_t CurrentLevelIndex() const;
    std::int32_t CurrentLevelVariation() const;
    // The loaded level scene; invalid until one has loaded in this core-scene lifetime.
    const Engine::SceneHandle& CurrentScene() const { return currentScene_; }

    // The level was won: LevelComplete goes out (its handlers still see the old stage), then the
    // stage advances (always in a release build; in a development build only with canProgress) and
    // the record is saved.
    void Win();
    // The level was lost: LevelFailed goes out; the stage stays and nothing is saved.
    void Lose();
    // Restarts the loop: time scale 1, the core scene loaded singly. Only the first call per
    // core-scene lifetime does anything.
    void Reload();
    // Leaves the main menu for the level of the current stage. Only the first call per core-scene
    // lifetime does anything.
    void LoadNextScene();

    // The file name of the reference's path without directory and extension.
    static std::string GetNameOfScene(const SceneReference& sceneReference);

    void Awake() override;
    void OnDestroy() override;

  private:
    void OnSceneLoaded(const Engine::SceneHandle& scene, Engine::LoadSceneMode mode);
    std::int32_t LevelCount() const;

    std::vector<std::string> levels_;
    Engine::SceneHandle currentScene_;
    bool levelRequested_ = false;
    bool reloadRequested_ = false;
    Engine::EventToken sceneLoadedToken_ = 0;
};

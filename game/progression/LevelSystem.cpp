#include "game/progression/LevelSystem.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "engine/core/Build.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/io/Files.h"
#include "engine/reflect/ReadContext.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/core/EventBus.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/SaveGameSystem.h"

void LevelSystem::Describe(Engine::Fields<LevelSystem>& f) {
    f("coreScene", &LevelSystem::coreScene)("mainMenuScene", &LevelSystem::mainMenuScene)(
        "levels", &LevelSystem::levels)("canProgress", &LevelSystem::canProgress);
}

std::string LevelSystem::GetNameOfScene(const SceneReference& sceneReference) {
    std::string file = Engine::Files::GetFileName(sceneReference.ScenePath());
    std::string extension = Engine::Files::GetExtension(file);
    return file.substr(0, file.size() - extension.size());
}

void LevelSystem::Awake() {
    if (levels.empty()) {
        // Index and variation divide by the number of levels: refuse the content instead.
        Engine::Scene* scene = gameObject()->scene();
        throw Engine::ContentError(scene ? scene->path() : std::string(), gameObject()->Path(),
                                   "LevelSystem.levels", "must list at least one level scene");
    }
    levels_.clear();
    for (const SceneReference& level : levels) levels_.push_back(GetNameOfScene(level));
    OnChanged.Invoke();
    Engine::SceneManager::LoadScene(mainMenuScene.ScenePath(), Engine::LoadSceneMode::Additive);
    sceneLoadedToken_ = Engine::SceneManager::sceneLoaded().Add(
        this, [this](Engine::SceneHandle scene, Engine::LoadSceneMode mode) { OnSceneLoaded(scene, mode); });
}

void LevelSystem::OnDestroy() {
    if (sceneLoadedToken_ != 0) {
        if (Engine::Runtime::TryCurrent()) Engine::SceneManager::sceneLoaded().Remove(sceneLoadedToken_);
        sceneLoadedToken_ = 0;
    }
}

std::int32_t LevelSystem::LevelCount() const {
    return static_cast<std::int32_t>(levels_.size());
}

std::int32_t LevelSystem::CurrentStage() const {
    return SaveGameSystem::Data().currentStage;
}

std::int32_t LevelSystem::CurrentLevelIndex() const {
    return CurrentStage() % LevelCount();
}

std::int32_t LevelSystem::CurrentLevelVariation() const {
    return CurrentStage() / LevelCount();
}

void LevelSystem::OnSceneLoaded(const Engine::SceneHandle& scene, Engine::LoadSceneMode) {
    if (std::find(levels_.begin(), levels_.end(), scene.name()) == levels_.end()) return;
    currentScene_ = scene;
    OnChanged.Invoke();
    EventBus::Send(std::make_shared<LevelLoaded>(scene.name(), CurrentStage(), CurrentLevelIndex(),
                                                 CurrentLevelVariation()));
}

void LevelSystem::LoadNextScene() {
    // A second request before the level has arrived (a double tap during the fade) would load the
    // level twice; only the first one counts.
    if (currentScene_.IsValid() || levelRequested_) return;
    levelRequested_ = true;
    Engine::SceneManager::UnloadSceneAsync(mainMenuScene.ScenePath());
    Engine::SceneManager::LoadScene(levels_[CurrentLevelIndex()], Engine::LoadSceneMode::Additive);
}

void LevelSystem::Win() {
    EventBus::Send(std::make_shared<LevelComplete>(currentScene_.name(), CurrentStage(), CurrentLevelIndex(),
                                                   CurrentLevelVariation()));
    SaveFileData& record = SaveGameSystem::Data();
    if ((canProgress || !Engine::Build::IsDevelopment()) &&
        record.currentStage < std::numeric_limits<std::int32_t>::max())
        ++record.currentStage;
    SaveGameSystem::Save();
}

void LevelSystem::Lose() {
    EventBus::Send(std::make_shared<LevelFailed>(currentScene_.name(), CurrentStage(), CurrentLevelIndex(),
                                                 CurrentLevelVariation()));
}

void LevelSystem::Reload() {
    // A second request in the same frame (a two-finger tap on Continue) would load the core scene
    // twice and leave a second main menu on top of the next level. The reload destroys this system,
    // so the fresh core scene can reload again.
    if (reloadRequested_) return;
    reloadRequested_ = true;
    Engine::Time::SetTimeScale(1);
    Engine::SceneManager::LoadScene(coreScene.ScenePath(), Engine::LoadSceneMode::Single);
}

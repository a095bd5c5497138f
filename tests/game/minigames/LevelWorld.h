// The game's scene arrangement for a minigame's tests: a core scene with the bus, the level and
// save systems and an outcome recorder; an empty main menu; and one level scene, whose objects
// each test builds. Boot() plays up to the frame in which LevelLoaded has been sent.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/io/Files.h"
#include "engine/reflect/ReadContext.h"
#include "game/core/BusSubscriber.h"
#include "game/core/EventBus.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/LevelSystem.h"
#include "game/progression/SaveGameSystem.h"

// Counts the level's outcomes as the rest of the game sees them: on the bus.
class LevelOutcomeRecorder : public BusSubscriber {
  public:
    int* wins = nullptr;
    int* losses = nullptr;
    void Awake() override {
        Subscribe<LevelComplete>([this](LevelComplete&) { ++*wins; });
        Subscribe<LevelFailed>([this](LevelFailed&) { ++*losses; });
    }
};

// Runs `load` (booting a level) and expects it to refuse an authored setting with a content error
// that names `field` ("Type.field").
inline void ExpectAuthoringError(const std::function<void()>& load, const std::string& field) {
    try {
        load();
        ADD_FAILURE() << "the level loaded";
    } catch (const Engine::ContentError& e) {
        EXPECT_EQ(e.Field(), field);
        EXPECT_NE(std::string(e.what()).find(field), std::string::npos) << e.what();
    }
}

class LevelWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "oh-level-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        Engine::Files::SetPersistentDataPath(root_);
        previousSink_ = Engine::Log::SetSink([this](std::string_view line) { logLines.emplace_back(line); });
    }
    void TearDown() override {
        Engine::Log::SetSink(previousSink_);
        SaveGameSystem::OverrideStage(std::nullopt);
        Engine::Files::SetPersistentDataPath("");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // Builds the level with `buildLevel` (called while the level scene loads, before any hook),
    // sets the stage (one level, so the variation equals the stage) and plays until LevelLoaded.
    void Boot(std::int32_t stage, const std::function<void(Engine::Scene&)>& buildLevel) {
        SaveGameSystem::OverrideStage(stage);
        runtime.RegisterScene("Core", [this](Engine::Scene& s) {
            Engine::GameObject::Create("EventBus", &s)->AddComponent<EventBus>();
            auto* levels = Engine::GameObject::Create("LevelSystem", &s)->AddComponent<LevelSystem>();
            levels->coreScene = SceneReference("Core");
            levels->mainMenuScene = SceneReference("Menu");
            levels->levels.emplace_back("scenes/levels/Level.json");
            Engine::GameObject::Create("SaveGameSystem", &s)->AddComponent<SaveGameSystem>();
            auto* recorder = Engine::GameObject::Create("Recorder", &s)->AddComponent<LevelOutcomeRecorder>();
            recorder->wins = &wins;
            recorder->losses = &losses;
            if (coreExtras) coreExtras(s);
        });
        runtime.RegisterScene("Menu", [](Engine::Scene&) {});
        runtime.RegisterScene("Level", buildLevel);
        Engine::SceneManager::LoadScene("Core");
        Frame();
        if (!loadLevel) return;
        LevelSystem::Instance().LoadNextScene();
        Frame();
    }

    void Frame() { runtime.Tick(dt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    float dt = 0.25f;  // exact in binary, so sums of frame times are exact
    // Objects a test adds to the core scene (a lost screen), built after the systems.
    std::function<void(Engine::Scene&)> coreExtras;
    // False: Boot stops at the main menu, before the level is asked for.
    bool loadLevel = true;
    Engine::Runtime runtime;
    int wins = 0;
    int losses = 0;
    std::vector<std::string> logLines;

  private:
    std::string root_;
    Engine::Log::Sink previousSink_;
};

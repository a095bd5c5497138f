// The game's scene arrangement for whack-a-slacker tests: a core scene with the bus, the level and
// save systems and an outcome recorder; an empty main menu; and the level scene "Whack", whose
// objects each test builds. Boot() plays up to the frame in which LevelLoaded has been sent.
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

#include "engine/anim/AnimationCurve.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/io/Files.h"
#include "game/core/BusSubscriber.h"
#include "game/core/EventBus.h"
#include "game/minigames/whack_a_slacker/WhackASlackerGame.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/LevelSystem.h"
#include "game/progression/SaveGameSystem.h"

// Counts the level's outcomes as the rest of the game sees them: on the bus.
class OutcomeRecorder : public BusSubscriber {
  public:
    int* wins = nullptr;
    int* losses = nullptr;
    void Awake() override {
        Subscribe<LevelComplete>([this](LevelComplete&) { ++*wins; });
        Subscribe<LevelFailed>([this](LevelFailed&) { ++*losses; });
    }
};

inline Engine::AnimationCurve Flat(float value, float length) {
    return Engine::AnimationCurve({{0, value, 0, 0}, {length, value, 0, 0}});
}

class WhackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "oh-whack-XXXXXX").string();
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
            levels->levels.emplace_back("scenes/levels/Whack.json");
            Engine::GameObject::Create("SaveGameSystem", &s)->AddComponent<SaveGameSystem>();
            auto* recorder = Engine::GameObject::Create("Recorder", &s)->AddComponent<OutcomeRecorder>();
            recorder->wins = &wins;
            recorder->losses = &losses;
        });
        runtime.RegisterScene("Menu", [](Engine::Scene&) {});
        runtime.RegisterScene("Whack", buildLevel);
        Engine::SceneManager::LoadScene("Core");
        Frame();
        LevelSystem::Instance().LoadNextScene();
        Frame();
    }

    // A level holding only the game, with the given settings.
    void BootGame(const Engine::AnimationCurve& curve, float sleepTime = 100, std::int32_t stage = 0) {
        Boot(stage, [&, curve, sleepTime](Engine::Scene& s) {
            game = Engine::GameObject::Create("Game", &s)->AddComponent<WhackASlackerGame>();
            game->difficultyCurve = curve;
            game->sleepTime = sleepTime;
        });
    }

    void Frame() { runtime.Tick(dt); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    // Indices of the workers that doze or sleep.
    std::vector<int> Dozing() const {
        std::vector<int> out;
        for (int i = 0; i < game->NumSlackers(); ++i)
            if (game->GetSlacker(i)->IsAsleep()) out.push_back(i);
        return out;
    }

    float dt = 0.25f;  // exact in binary, so elapsed times hit curve keys exactly
    Engine::Runtime runtime;
    WhackASlackerGame* game = nullptr;
    int wins = 0;
    int losses = 0;
    std::vector<std::string> logLines;

  private:
    std::string root_;
    Engine::Log::Sink previousSink_;
};

// Plays one level of the real content headless, as a player would: boots the core scene at a
// given stage, presses the main menu's work button, and then lets a test tap objects through the
// same pointer path as a finger (a press and, in the next frame, a release at the object's centre
// on screen, found through the scripted-play references). The bus's level messages and the save
// file are what the test checks. Gestures that span frames (holds, drags) are played as short
// scripts in the runner's script language (Play), which a test plans from the model's state.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Modules.h"
#include "app/ScriptPlayer.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Build.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputEvents.h"
#include "engine/io/Files.h"
#include "engine/reflect/Content.h"
#include "engine/ui/Text.h"
#include "game/core/EventBus.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/Persistent.h"
#include "game/progression/SaveGameSystem.h"
#include "game/progression/screens/GameLostView.h"
#include "game/progression/screens/GameWonView.h"
#include "tests/e2e/LevelList.h"

class LevelDriver : public ::testing::Test {
  protected:
    void SetUp() override {
        dataDir = std::filesystem::temp_directory_path() /
                  ("oh-level-driver-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir);
        Engine::Files::SetPersistentDataPath(dataDir.string());
        Engine::Build::SetDevelopment(false);
    }
    void TearDown() override {
        runtime.reset();
        SaveGameSystem::OverrideStage(std::nullopt);
        Engine::Files::SetPersistentDataPath("");
        std::filesystem::remove_all(dataDir);
    }

    // Boots at `stage`, starts work from the main menu and plays until the level has loaded.
    void StartLevel(std::int32_t stage) {
        SaveGameSystem::OverrideStage(stage);
        RegisterGameModules();
        runtime = std::make_unique<Engine::Runtime>();
        Engine::Content::Install(*runtime);
        runtime->LoadScene("scenes/Core.json", Engine::LoadSceneMode::Single);
        Frames(30);
        Tap("MainUIPrototype.workButton");
        ASSERT_TRUE(FramesUntil([this] { return !messages.empty(); }, 600)) << "the level did not load";
    }

    void Frame() {
        if (script_) script_->BeforeFrame(*runtime, backend_, dt);
        runtime->Tick(dt);
        if (script_) script_->AfterFrame(*runtime, backend_);
        ++frame_;
        // Each core scene has its own bus: listen on every new one.
        EventBus* bus = Engine::FindFirstObjectByType<EventBus>();
        if (bus && bus != watchedBus_) {
            watchedBus_ = bus;
            EventBus::Subscribe<Message>([this](Message& m) {
                if (dynamic_cast<LevelMessage*>(&m)) messages.push_back(m.logMessage);
            });
        }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Plays frames until `done` holds (checked after each frame); false if it never did.
    bool FramesUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            Frame();
            if (done()) return true;
        }
        return false;
    }

    // Where a scripted "tap-ref REF" would press; fails the test when REF shows nothing.
    std::optional<Engine::Vector2> PointOf(const std::string& reference) {
        std::string problem;
        Engine::GameObject* object = ResolveReference(reference, problem);
        if (!object) {
            ADD_FAILURE() << reference << ": " << problem;
            return std::nullopt;
        }
        std::optional<Engine::Vector2> point = WindowPointOf(*object);
        if (!point) ADD_FAILURE() << reference << " has no rectangle on screen";
        return point;
    }
    // A press at `point` in this frame and the release in the next: a click.
    void TapAt(Engine::Vector2 point) {
        Engine::Input::QueuePointer({0, Engine::Input::PointerPhase::Down, point});
        Frame();
        Engine::Input::QueuePointer({0, Engine::Input::PointerPhase::Up, point});
        Frame();
    }
    void Tap(const std::string& reference) {
        if (std::optional<Engine::Vector2> point = PointOf(reference)) TapAt(*point);
    }
    // Plays a script ("hold-ref REF 0.5", "drag-ref FROM TO 0.3") to its end, then `settle` more
    // seconds.
    void Play(const std::string& text, float settle = 0) {
        script_ = std::make_unique<ScriptedPlay>(ParseScript(text, "planned input"));
        bool finished = FramesUntil([this] { return script_->Finished(); }, 60 * 60);
        EXPECT_TRUE(finished) << "the script did not finish within a minute:\n" << text;
        script_.reset();
        Frames(static_cast<int>(settle / dt + 0.5f));
    }

    bool WonShown() const {
        auto* won = Engine::FindFirstObjectByType<GameWonView>();
        return won && won->Open();
    }
    bool LostShown() const {
        auto* lost = Engine::FindFirstObjectByType<GameLostView>();
        return lost && lost->Open();
    }
    // What the lost screen says; empty while it is not shown.
    std::string LostText() const {
        auto* lost = Engine::FindFirstObjectByType<GameLostView>();
        return lost && lost->Open() && lost->text ? lost->text->text : std::string();
    }
    // The stage on disk; none when nothing was saved.
    std::optional<std::int32_t> SavedStage() const {
        std::string path = (dataDir / "Persistent" / "data.bin").string();
        if (!std::filesystem::exists(path)) return std::nullopt;
        auto saved = Persistent::LoadFile(path);
        if (!saved) return std::nullopt;
        return saved->currentStage;
    }

    float dt = 1.0f / 60;
    std::unique_ptr<Engine::Runtime> runtime;
    std::vector<std::string> messages;
    std::filesystem::path dataDir;

  private:
    Engine::HeadlessBackend backend_;
    std::unique_ptr<ScriptPlayer> script_;
    const EventBus* watchedBus_ = nullptr;
    long frame_ = 0;
};

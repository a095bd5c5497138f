// A new player's first loop on the real content, headless and scripted: the main menu, the work
// button and its fade, the whack-a-slacker level, the won or lost screen, and back to the menu,
// with the save file checked on disk.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "app/Modules.h"
#include "app/Script.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Build.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/io/Files.h"
#include "engine/reflect/Content.h"
#include "game/core/EventBus.h"
#include "game/minigames/whack_a_slacker/WhackASlackerGame.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/Persistent.h"
#include "game/progression/SaveGameSystem.h"
#include "game/progression/screens/GameLostView.h"
#include "game/progression/screens/GameWonView.h"
#include "game/progression/screens/LevelTexts.h"
#include "game/progression/screens/OnboardingTextView.h"
#include "game/shell/Fade.h"
#include "game/shell/MainUIPrototype.h"
#include "tests/ModuleSetup.h"
#include "tests/e2e/LevelList.h"

// The game as the runner registers it.
[[maybe_unused]] static const bool modulesRegistered = RegisterBeforeTests(RegisterGameModules);

namespace fs = std::filesystem;

namespace {

struct Observed {
    std::vector<std::string> messages;
    float maxFadeAlpha = 0;
    bool wonShown = false, lostShown = false;
    bool levelPlayed = false;
    bool hintShown = false;            // a hint was on screen during the level
    long hintFrames = 0;               // frames it stayed there
    float maxFadeAlphaAfterLevel = 0;  // the fade on the way back to the menu
    float lastFadeAlpha = 0;
};

class FirstLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        dataDir =
            fs::temp_directory_path() / ("oh-first-loop-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dataDir);
        Engine::Files::SetPersistentDataPath(dataDir.string());
        Engine::Build::SetDevelopment(false);
        // The whack-a-slacker level's first stage, wherever the list puts it.
        stage = LevelList::StageOf("WhackASlacker");
        SaveGameSystem::OverrideStage(stage);
    }
    void TearDown() override {
        SaveGameSystem::OverrideStage(std::nullopt);
        Engine::Files::SetPersistentDataPath("");
        fs::remove_all(dataDir);
    }

    // Plays the script to its end (and a second more), watching the bus and the screens.
    Observed Play(const std::string& scriptPath) {
        Observed seen;
        auto script = ScriptPlayer::Load(scriptPath);
        Engine::HeadlessBackend backend;
        Engine::Runtime runtime;
        Engine::Content::Install(runtime);
        runtime.LoadScene("scenes/Core.json", Engine::LoadSceneMode::Single);
        const float dt = 1.0f / 60;
        const EventBus* watchedBus = nullptr;
        int extraFrames = 60;
        for (int frame = 0; frame < 60 * 120 && extraFrames > 0; ++frame) {
            script->BeforeFrame(runtime, backend, dt);
            runtime.Tick(dt);
            script->AfterFrame(runtime, backend);
            if (script->Finished()) --extraFrames;

            // Each core scene has its own bus: listen on every new one.
            EventBus* bus = Engine::FindFirstObjectByType<EventBus>();
            if (bus && bus != watchedBus) {
                watchedBus = bus;
                EventBus::Subscribe<Message>([&seen](Message& m) {
                    if (dynamic_cast<LevelMessage*>(&m)) seen.messages.push_back(m.logMessage);
                });
            }
            if (auto* fade = Engine::FindFirstObjectByType<Fade>()) {
                seen.maxFadeAlpha = std::max(seen.maxFadeAlpha, fade->image()->color.a);
                if (seen.wonShown || seen.lostShown)
                    seen.maxFadeAlphaAfterLevel =
                        std::max(seen.maxFadeAlphaAfterLevel, fade->image()->color.a);
                seen.lastFadeAlpha = fade->image()->color.a;
            }
            if (Engine::FindFirstObjectByType<WhackASlackerGame>()) seen.levelPlayed = true;
            if (auto* hint = Engine::FindFirstObjectByType<OnboardingTextView>(); hint && hint->Showing()) {
                seen.hintShown = true;
                ++seen.hintFrames;
            }
            if (auto* won = Engine::FindFirstObjectByType<GameWonView>(); won && won->Open())
                seen.wonShown = true;
            if (auto* lost = Engine::FindFirstObjectByType<GameLostView>(); lost && lost->Open())
                seen.lostShown = true;
        }
        EXPECT_TRUE(script->Finished());
        // After the continue button: the main menu again, in a fresh core scene at time scale 1.
        EXPECT_NE(Engine::FindFirstObjectByType<MainUIPrototype>(), nullptr);
        EXPECT_EQ(Engine::FindFirstObjectByType<WhackASlackerGame>(), nullptr);
        EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
        // The way back is no hard cut: black, then the menu fades in.
        EXPECT_GT(seen.maxFadeAlphaAfterLevel, 0.95f);
        EXPECT_EQ(seen.lastFadeAlpha, 0.0f);
        return seen;
    }

    std::string SavePath() const { return (dataDir / "Persistent" / "data.bin").string(); }
    std::string Stage() const { return std::to_string(stage); }
    fs::path dataDir;
    std::int32_t stage = 0;
};

}  // namespace

TEST_F(FirstLoop, CarefulPlayerWinsAndTheStageIsSaved) {
    Observed seen = Play("tests/e2e/whack_win.script");
    EXPECT_TRUE(seen.levelPlayed);
    // The work button faded to black; the fade back in starts within the frame that reached black,
    // so the darkest frame shown is one step short of opaque.
    EXPECT_GT(seen.maxFadeAlpha, 0.95f);
    EXPECT_EQ(seen.messages,
              (std::vector<std::string>{"Finished loading Level_" + Stage() + " (WhackASlacker_0)",
                                        "Level_" + Stage() + " complete (WhackASlacker_0)"}));
    EXPECT_TRUE(seen.wonShown);
    EXPECT_FALSE(seen.lostShown);
    // The hint is there when the level starts and gone with the first tap, a second later.
    EXPECT_TRUE(seen.hintShown);
    EXPECT_LE(seen.hintFrames, 90);
    ASSERT_TRUE(fs::exists(SavePath()));
    auto saved = Persistent::LoadFile(SavePath());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->currentStage, stage + 1);
}

TEST_F(FirstLoop, IdlePlayerLosesAndNothingIsSaved) {
    Observed seen = Play("tests/e2e/whack_idle.script");
    EXPECT_TRUE(seen.levelPlayed);
    EXPECT_EQ(seen.messages,
              (std::vector<std::string>{"Finished loading Level_" + Stage() + " (WhackASlacker_0)",
                                        "Level_" + Stage() + " failed (WhackASlacker 0)"}));
    EXPECT_TRUE(seen.lostShown);
    EXPECT_FALSE(seen.wonShown);
    // A loss saves nothing: no file, so the next start is stage 0 again.
    EXPECT_FALSE(fs::exists(SavePath()));
}

// Every hint the level can show tells a new player what to do: tap.
TEST(LevelHints, EveryWhackHintSaysToTap) {
    Engine::Runtime runtime;
    Engine::Scene& scene = runtime.CreateScene("Whack");
    Engine::Content::LoadSceneFile(scene, "scenes/levels/WhackASlacker.json");
    Engine::GameObject* hints = scene.Find("Hints");
    ASSERT_NE(hints, nullptr);
    auto* texts = hints->GetComponent<LevelTexts>();
    ASSERT_NE(texts, nullptr);
    ASSERT_FALSE(texts->onboardingTexts.empty());
    for (const std::string& text : texts->onboardingTexts) {
        std::string lower = text;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(lower.find("tap"), std::string::npos) << text;
    }
}

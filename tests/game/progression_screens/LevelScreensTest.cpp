/*
 * Runs the level screens inside a small game of three code-built scenes and checks what the player
 * would see. Boot loads the core scene, asks LevelSystem for the next scene and ticks until the
 * level has had a full frame, leaving pointers to its views in the fixture. Tests then call Win,
 * Lose or SetText and look at the labels and at which screen is active. The stage comes from an
 * override, so no save file has to be prepared. Text lists are read while the level scene is
 * built, so a test that changes them must do so before Boot.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/io/Files.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/BusSubscriber.h"
#include "game/core/EventBus.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/LevelSystem.h"
#include "game/progression/SaveGameSystem.h"
#include "game/progression/screens/GameLostView.h"
#include "game/progression/screens/GameWonView.h"
#include "game/progression/screens/LevelTexts.h"
#include "game/progression/screens/LevelView.h"
#include "game/progression/screens/OnboardingTextView.h"

using Engine::GameObject;
using Engine::UI::Button;
using Engine::UI::Text;

namespace {

// Stands for a minigame that is won as soon as it starts.
class WinAtOnce : public BusSubscriber {
  public:
    // Win is called from inside the LevelLoaded handler, so the result arrives before the level's
    // first full frame.
    void Awake() override {
        Subscribe<LevelLoaded>([](LevelLoaded&) { LevelSystem::Instance().Win(); });
    }
};

// A null parent leaves the object without one.
Text* Label(Engine::Scene& scene, const std::string& name, GameObject* parent, const std::string& authored) {
    GameObject* object = GameObject::Create(name, &scene);
    if (parent) object->SetParent(parent);
    Text* text = object->AddComponent<Text>();
    text->text = authored;
    return text;
}

// V must have `text` and `buttonContinue` members. The label starts as "authored", which lets a
// test tell whether a view has replaced it.
template <class V>
V* ResultScreen(Engine::Scene& scene, const std::string& name) {
    GameObject* screen = GameObject::Create(name, &scene);
    Text* text = Label(scene, "Text", screen, "authored");
    GameObject* button = GameObject::Create("Continue", &scene);
    button->SetParent(screen);
    auto* view = screen->AddComponent<V>();
    view->text = text;
    view->buttonContinue = button->AddComponent<Button>();
    return view;
}

// The core scene (bus, level and save systems), an empty main menu and the level "Office" with
// the level screens, the views before LevelTexts as content must list them.
class LevelScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "oh-screens-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        Engine::Files::SetPersistentDataPath(root_);
    }
    void TearDown() override {
        // The override is static and would otherwise carry over into the next test.
        SaveGameSystem::OverrideStage(std::nullopt);
        Engine::Files::SetPersistentDataPath("");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // Scenes are only registered at first, and their lambdas run when a scene loads. The view
    // pointers are therefore null until Boot returns.
    void Boot(std::int32_t stage = 0, bool winAtOnce = false) {
        // Set before the core scene loads, so the save system's first load already has this stage.
        SaveGameSystem::OverrideStage(stage);
        runtime.RegisterScene("Core", [](Engine::Scene& s) {
            GameObject::Create("EventBus", &s)->AddComponent<EventBus>();
            auto* levels = GameObject::Create("LevelSystem", &s)->AddComponent<LevelSystem>();
            levels->coreScene = SceneReference("Core");
            levels->mainMenuScene = SceneReference("Menu");
            // The level is listed by path but registered as "Office", so loading depends on the
            // path leading to that name.
            levels->levels.emplace_back("scenes/levels/Office.json");
            GameObject::Create("SaveGameSystem", &s)->AddComponent<SaveGameSystem>();
        });
        runtime.RegisterScene("Menu", [](Engine::Scene&) {});
        runtime.RegisterScene("Office", [this, winAtOnce](Engine::Scene& s) {
            GameObject* number = GameObject::Create("LevelNumber", &s);
            levelView = number->AddComponent<LevelView>();
            levelView->text = levelLabel = Label(s, "Label", number, "?");
            levelView->prefix = "Level ";
            GameObject* hint = GameObject::Create("Hint", &s);
            hintLabel = hint->AddComponent<Text>();
            hintLabel->text = "authored hint";
            hint->AddComponent<OnboardingTextView>()->text = hintLabel;
            won = ResultScreen<GameWonView>(s, "Won");
            lost = ResultScreen<GameLostView>(s, "Lost");
            texts = GameObject::Create("Texts", &s)->AddComponent<LevelTexts>();
            // The fixture's lists are copied here, so changing them after Boot has no effect on
            // this level.
            texts->onboardingTexts = onboardingTexts;
            texts->winTexts = winTexts;
            texts->loseTexts = loseTexts;
            if (winAtOnce) GameObject::Create("Minigame", &s)->AddComponent<WinAtOnce>();
        });
        Engine::SceneManager::LoadScene("Core");
        // The load takes effect during a tick, so LevelSystem::Instance() is used only after this
        // frame.
        Frame();
        LevelSystem::Instance().LoadNextScene();
        Frame();  // LevelLoaded
        Frame();  // the level's first full frame
    }
    void Frame() { runtime.Tick(0.1f); }
    // A screen counts as shown only when its object is active and the view itself reports being
    // open.
    static bool Shown(const View<>& view) { return view.gameObject()->activeSelf() && view.Open(); }

    std::vector<std::string> onboardingTexts{"Wake them\\nall!"};
    // "\\t" is a backslash and a t here. The view turns it into a real tab, which is why the win
    // test allows "Well\tdone" with a single backslash.
    std::vector<std::string> winTexts{"Great", "Superb", "Well\\tdone"};
    std::vector<std::string> loseTexts{"Oh no"};

    Engine::Runtime runtime;
    // Filled by the level scene's builder and owned by that scene, so they must not be used once
    // it is unloaded.
    LevelView* levelView = nullptr;
    Text* levelLabel = nullptr;
    Text* hintLabel = nullptr;
    GameWonView* won = nullptr;
    GameLostView* lost = nullptr;
    LevelTexts* texts = nullptr;

  private:
    std::string root_;
};

// The parameter pairs a zero-based stage with the label expected for it, such as 7 with "Level 8".
class LevelNumber : public LevelScreens, public ::testing::WithParamInterface<std::pair<int, const char*>> {};

TEST_P(LevelNumber, ShowsTheOneBasedCountOfTheStage) {
    Boot(GetParam().first);
    EXPECT_EQ(levelLabel->text, GetParam().second);
    EXPECT_TRUE(Shown(*levelView));
}

INSTANTIATE_TEST_SUITE_P(Stages, LevelNumber,
                         ::testing::Values(std::pair{0, "Level 1"}, std::pair{7, "Level 8"},
                                           std::pair{41, "Level 42"}));

TEST_F(LevelScreens, TheLastStageThereIsStillShowsOneMore) {
    Boot();
    // INT32_MAX is 2147483647, and one more does not fit in 32 signed bits. The expected
    // 2147483648 therefore requires the addition to be done in a wider type.
    levelView->SetLevel(INT32_MAX);
    EXPECT_EQ(levelLabel->text, "Level 2147483648");
}

TEST_F(LevelScreens, TheHintIsARandomOnboardingTextWithItsEscapesApplied) {
    Boot();
    // The list holds one text, so the random pick is certain and the exact result can be compared.
    EXPECT_EQ(hintLabel->text, "Wake them\nall!");
}

// The parameter is the whole list of onboarding texts: once with no entries, and once with a
// single empty string.
class HintKept : public LevelScreens, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(HintKept, NoTextOrAnEmptyOneLeavesTheAuthoredHint) {
    // Has to come before Boot, which copies the list into the level.
    onboardingTexts = GetParam();
    Boot();
    EXPECT_EQ(hintLabel->text, "authored hint");
}

INSTANTIATE_TEST_SUITE_P(Lists, HintKept,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{""}));

TEST_F(LevelScreens, BothResultScreensStartHidden) {
    Boot();
    // ResultScreen never deactivates what it creates, so the hiding has to come from the views
    // during start-up.
    EXPECT_FALSE(won->gameObject()->activeSelf());
    EXPECT_FALSE(lost->gameObject()->activeSelf());
}

TEST_F(LevelScreens, AWinShowsTheWonScreenWithARandomWinText) {
    Boot();
    LevelSystem::Instance().Win();
    EXPECT_TRUE(Shown(*won));
    EXPECT_FALSE(lost->gameObject()->activeSelf());
    std::set<std::string> allowed{"Great", "Superb", "Well\tdone"};
    // The pick is random, so the test accepts any of the three texts, and prints the one it got on
    // failure.
    EXPECT_EQ(allowed.count(won->text->text), 1u) << won->text->text;
}

TEST_F(LevelScreens, ALossShowsTheLostScreenWhoseTextTheMinigameMayReplace) {
    Boot();
    LevelSystem::Instance().Lose();
    EXPECT_TRUE(Shown(*lost));
    EXPECT_FALSE(won->gameObject()->activeSelf());
    EXPECT_EQ(lost->text->text, "Oh no");

    // What the assign-tasks minigame does right after Lose: the screen is active and findable.
    GameLostView* found = Engine::FindFirstObjectByType<GameLostView>();
    ASSERT_EQ(found, lost);
    // The replacement goes through the same escape handling as the authored texts, so the
    // backslash and n become a line break.
    found->SetText("Too much work\\nfor Bob");
    EXPECT_EQ(lost->text->text, "Too much work\nfor Bob");
}

// The win is handled during LevelLoaded, while the views are still starting. Hiding the screens at
// start must not undo a result that is already showing.
TEST_F(LevelScreens, ALevelWonBeforeItsFirstFrameKeepsTheWonScreen) {
    Boot(0, true);
    EXPECT_TRUE(Shown(*won));
}

TEST_F(LevelScreens, ABadEscapeFailsAndLeavesTheLabelAlone) {
    Boot();
    lost->SetText("fine");
    // q is not a known escape, and the second case ends in a lone backslash. In both, the text
    // must be parsed completely before the label is assigned, or the old text would be lost.
    EXPECT_THROW(lost->SetText("bad \\q"), Engine::FormatError);
    EXPECT_EQ(lost->text->text, "fine");
    EXPECT_THROW(won->SetText("bad \\"), Engine::FormatError);
    // No win happened in this test, so the label still has the text ResultScreen gave it.
    EXPECT_EQ(won->text->text, "authored");
}

// The parameter is true for the won screen and false for the lost one.
class ContinueButton : public LevelScreens, public ::testing::WithParamInterface<bool> {};

TEST_P(ContinueButton, RestartsTheLoopFromTheCoreScene) {
    Boot();
    const bool win = GetParam();
    if (win)
        LevelSystem::Instance().Win();
    else
        LevelSystem::Instance().Lose();
    // The id is kept as a value because the object behind Instance() is replaced, and comparing
    // ids shows that a new one was made.
    auto before = LevelSystem::Instance().InstanceId();
    // A scale other than 1 makes the reset by the button visible.
    Engine::Time::SetTimeScale(0.5f);
    Button* button = win ? won->buttonContinue.get() : lost->buttonContinue.get();
    button->Press();
    // The scene change happens in this tick. It unloads the level, so `won`, `lost` and `button`
    // must not be used after it.
    Frame();

    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
    EXPECT_NE(LevelSystem::Instance().InstanceId(), before);  // a fresh core scene
    EXPECT_NE(runtime.FindSceneByNameOrPath("Core"), nullptr);
    EXPECT_NE(runtime.FindSceneByNameOrPath("Menu"), nullptr);
    EXPECT_EQ(runtime.FindSceneByNameOrPath("Office"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Screens, ContinueButton, ::testing::Values(true, false));

TEST(LevelTextsPick, ComesFromTheListAndVariesBetweenCalls) {
    // An empty list gives no value rather than an empty string, so a caller can tell the two
    // apart.
    EXPECT_EQ(LevelTexts::GetRandomText({}), std::nullopt);
    EXPECT_EQ(LevelTexts::GetRandomText({"only"}), "only");
    std::vector<std::string> list{"a", "b", "c"};
    std::set<std::string> seen;
    // With even picks, the chance that 200 draws miss one of three texts is about 3 * (2/3)^200,
    // which is practically zero, so the test does not fail by bad luck.
    for (int i = 0; i < 200; ++i) {
        std::optional<std::string> pick = LevelTexts::GetRandomText(list);
        ASSERT_TRUE(pick);
        ASSERT_NE(std::find(list.begin(), list.end(), *pick), list.end());
        seen.insert(*pick);
    }
    EXPECT_EQ(seen.size(), 3u);
}

}  // namespace

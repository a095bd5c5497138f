/*
 * Loads a scene file from the test's own content directory and checks that the fields of the
 * screen components arrive as authored. References are checked by the object they lead to, and
 * texts by their exact value. The runtime is never ticked, so the values are those the loader set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/Content.h"
#include "game/progression/screens/GameLostView.h"
#include "game/progression/screens/GameWonView.h"
#include "game/progression/screens/LevelTexts.h"
#include "game/progression/screens/LevelView.h"
#include "game/progression/screens/OnboardingTextView.h"
#include "game/progression/screens/ProgressDotView.h"
#include "game/progression/screens/ProgressView.h"

namespace {

// Reads the scene without waking it, so only the authored fields are looked at.
TEST(ScreensAuthoring, EverySettingCanBeAuthoredInAScene) {
    // Content roots are shared by the whole process. They are swapped just for the load and put
    // back right after it, since the checks work on objects already in memory.
    std::vector<std::string> roots = Engine::Content::Roots();
    Engine::Content::SetRoots({std::string(OH_SOURCE_DIR) + "/tests/game/progression_screens/content"});
    Engine::Runtime runtime;
    Engine::Scene& scene = runtime.CreateScene("Level");
    Engine::Content::LoadSceneFile(scene, "scenes/ScreensAuthoring.json");
    Engine::Content::SetRoots(roots);

    auto* level = scene.Find("Canvas/LevelNumber")->GetComponent<LevelView>();
    // The field refers to a Text component, so the test compares the object that owns it with the
    // one found by path.
    EXPECT_EQ(level->text->gameObject(), scene.Find("Canvas/LevelNumber"));
    EXPECT_EQ(level->prefix, "Level ");
    EXPECT_EQ(scene.Find("Canvas/Hint")->GetComponent<OnboardingTextView>()->text->gameObject(),
              scene.Find("Canvas/Hint"));
    auto* won = scene.Find("Canvas/Won")->GetComponent<GameWonView>();
    EXPECT_EQ(won->buttonContinue->gameObject(), scene.Find("Canvas/Won/Continue"));
    EXPECT_EQ(won->text->gameObject(), scene.Find("Canvas/Won/Text"));
    auto* lost = scene.Find("Canvas/Lost")->GetComponent<GameLostView>();
    EXPECT_EQ(lost->buttonContinue->gameObject(), scene.Find("Canvas/Lost/Continue"));
    EXPECT_EQ(lost->text->gameObject(), scene.Find("Canvas/Lost/Text"));
    auto* progress = scene.Find("Canvas/Progress")->GetComponent<ProgressView>();
    EXPECT_EQ(progress->dotParent->gameObject(), scene.Find("Canvas/Progress/Dots"));
    EXPECT_EQ(progress->dotTemplate->gameObject(), scene.Find("Canvas/Progress/Dot"));
    // This field refers to a game object directly, so no gameObject() step is needed.
    EXPECT_EQ(progress->dotTemplate->finishedObject.get(), scene.Find("Canvas/Progress/Dot/Done"));
    auto* texts = scene.Find("Texts")->GetComponent<LevelTexts>();
    // In the C++ literal, "\\n" is a backslash followed by n. The loader must keep those two
    // characters as they are, because the escape is applied when the text is shown.
    EXPECT_EQ(texts->onboardingTexts, (std::vector<std::string>{"Tap them\\nawake"}));
    EXPECT_EQ(texts->winTexts, (std::vector<std::string>{"Yes", "Great"}));
    EXPECT_EQ(texts->loseTexts, (std::vector<std::string>{"Oh no"}));
}

}  // namespace

/*
 * Loads an authored JSON scene into a bare runtime and checks that numbers, a curve, component
 * references and a list of views arrive in the fields of the game's components. The expected
 * values mirror the scene file, so the two have to change together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/Content.h"
#include "game/minigames/whack_a_slacker/SlackerView.h"
#include "game/minigames/whack_a_slacker/WhackASlackerGame.h"
#include "game/minigames/whack_a_slacker/WhackASlackerGameView.h"
#include "game/minigames/whack_a_slacker/WhackASlackerInputView.h"

namespace {

// Reads the scene without waking it, so only the authored fields are looked at.
TEST(WhackAuthoring, EverySettingCanBeAuthoredInAScene) {
    // The content roots are global, so the old ones are kept and put back after the load;
    // otherwise later tests in this program would look in this folder.
    std::vector<std::string> roots = Engine::Content::Roots();
    Engine::Content::SetRoots({std::string(OH_SOURCE_DIR) + "/tests/game/minigames/whack_a_slacker/content"});
    Engine::Runtime runtime;
    Engine::Scene& scene = runtime.CreateScene("Whack");
    Engine::Content::LoadSceneFile(scene, "scenes/WhackAuthoring.json");
    Engine::Content::SetRoots(roots);

    auto* game = scene.Find("Game")->GetComponent<WhackASlackerGame>();
    EXPECT_EQ(game->sleepTime, 4.5f);
    EXPECT_EQ(game->difficultyCurve.LastKeyTime(), 30.0f);
    // Second 15 is half-way to the last key at 30, so this checks the curve between its ends.
    EXPECT_FLOAT_EQ(game->difficultyCurve.Evaluate(15), 2.5f);

    Engine::GameObject* cubicle = scene.Find("CubicleOffice__1");
    auto* view = cubicle->GetComponent<SlackerView>();
    EXPECT_EQ(view->cubicleAnimator->gameObject(), cubicle->Find("Desk"));
    EXPECT_EQ(view->characterAnimator->gameObject(), cubicle->Find("Worker"));
    EXPECT_EQ(view->renderer->gameObject(), cubicle->Find("Bar"));
    EXPECT_EQ(view->sleepBarOffset, 0.3f);

    auto* gameView = scene.Find("Hud")->GetComponent<WhackASlackerGameView>();
    EXPECT_EQ(gameView->timeFillImage->gameObject(), scene.Find("Hud"));
    ASSERT_EQ(gameView->slackerViews.size(), 2u);
    // Compares pointers: the second list entry must be the very component found on the cubicle,
    // not an equal copy.
    EXPECT_EQ(gameView->slackerViews[1].get(), view);
    EXPECT_NE(scene.Find("Input")->GetComponent<WhackASlackerInputView>(), nullptr);
}

}  // namespace

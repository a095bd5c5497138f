/*
 * Loads an authored scene file into a fresh runtime and checks that the references, numbers and
 * lists written there arrive in the fields of the shell components. References are compared with
 * objects found by path in the same scene, so a field bound to the wrong object fails as well as
 * an empty one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/Content.h"
#include "game/shell/CubicleStatus.h"
#include "game/shell/Fade.h"
#include "game/shell/IdleFrameRate.h"
#include "game/shell/MainUIPrototype.h"
#include "game/shell/SafeArea.h"

namespace {

// Reads the scene without waking it, so only the authored fields are looked at.
TEST(ShellAuthoring, EverySettingCanBeAuthoredInAScene) {
    // The content roots are set through static calls, not per runtime. They are swapped for the
    // test's own folder during the load and put back before the first check.
    std::vector<std::string> roots = Engine::Content::Roots();
    Engine::Content::SetRoots({std::string(OH_SOURCE_DIR) + "/tests/game/shell/content"});
    Engine::Runtime runtime;
    Engine::Scene& scene = runtime.CreateScene("MainMenu");
    Engine::Content::LoadSceneFile(scene, "scenes/ShellAuthoring.json");
    Engine::Content::SetRoots(roots);

    auto* ui = scene.Find("Menu")->GetComponent<MainUIPrototype>();
    EXPECT_EQ(ui->handAnimator->gameObject(), scene.Find("Hand"));
    EXPECT_EQ(ui->cameraStates->gameObject(), scene.Find("Camera"));
    EXPECT_EQ(ui->watchButton->gameObject(), scene.Find("Canvas/Safe/Watch"));
    EXPECT_EQ(ui->suitButton->gameObject(), scene.Find("Canvas/Safe/Suit"));
    EXPECT_EQ(ui->ringButton->gameObject(), scene.Find("Canvas/Safe/Ring"));
    EXPECT_EQ(ui->backButton->gameObject(), scene.Find("Canvas/Safe/Back"));
    EXPECT_EQ(ui->workButton->gameObject(), scene.Find("Canvas/Safe/Work"));
    // The shop fields refer to the objects themselves, while the fields above refer to components
    // and are compared through their owners.
    EXPECT_EQ(ui->showWatchShop.get(), scene.Find("Canvas/Safe/WatchShop"));
    EXPECT_EQ(ui->showSuitShop.get(), scene.Find("Canvas/Safe/SuitShop"));
    EXPECT_EQ(ui->showRingShop.get(), scene.Find("Canvas/Safe/RingShop"));
    EXPECT_EQ(ui->blackImage->gameObject(), scene.Find("Canvas/Black"));
    EXPECT_EQ(ui->fadeSpeed, 3);
    auto* idle = scene.Find("Menu")->GetComponent<IdleFrameRate>();
    EXPECT_EQ(idle->idleFrameRate, 20);
    // 7.5 and 0.75 have exact binary forms, so plain equality is enough for these floats.
    EXPECT_EQ(idle->idleAfter, 7.5f);
    // Asserted, so that a shorter list ends the test before the indexing below. The order of the
    // entries counts too.
    ASSERT_EQ(idle->busyWhileActive.size(), 2u);
    EXPECT_EQ(idle->busyWhileActive[0].get(), scene.Find("Canvas/Safe/WatchShop"));
    EXPECT_EQ(idle->busyWhileActive[1].get(), scene.Find("Canvas/Safe/RingShop"));
    EXPECT_EQ(scene.Find("Canvas/Fade")->GetComponent<Fade>()->fadeDuration, 0.75f);
    // For the last two components the check is just that the scene creates them on the right
    // objects.
    EXPECT_NE(scene.Find("Canvas/Safe")->GetComponent<SafeArea>(), nullptr);
    EXPECT_NE(scene.Find("Desk")->GetComponent<CubicleStatus>(), nullptr);
}

}  // namespace

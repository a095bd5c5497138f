// The assign-tasks level on the real content at the first four variations, played through the
// pointer as a person would: presses on the employee in front held for as long as the visible
// loads and the pouring rate allow win, and the next stage is saved; holding on too long, or
// sending everyone away with work left, loses with that loss's own text and saves nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "game/minigames/assign_tasks/AssignTasksGame.h"
#include "game/minigames/assign_tasks/AssignTasksGameView.h"
#include "tests/e2e/LevelDriver.h"

namespace {

class AssignTasksLevel : public LevelDriver, public ::testing::WithParamInterface<int> {
  protected:
    static AssignTasksGame* Game() { return Engine::FindFirstObjectByType<AssignTasksGame>(); }

    void Start(int variation) {
        stage = LevelList::StageOf("AssignTasks", variation);
        name = "AssignTasks_" + std::to_string(variation);
        StartLevel(stage);
        ASSERT_NE(Game(), nullptr);
        ASSERT_TRUE(Game()->IsInitialized());
    }
    // A press on the employee in front, released `frames` frames later: the press starts the flow
    // in its own frame and the release stops it before that frame's pouring, so exactly `frames`
    // frames of work flow.
    void Hold(int frames, float settle) {
        Play("hold-ref AssignTasksGameView.employees[" + std::to_string(Game()->CurrentEmployeeIndex()) +
                 "] " + std::to_string(static_cast<float>(frames) * dt) + "\n",
             settle);
    }
    int FramesFor(float load) const {
        return static_cast<int>(std::floor(load / (Game()->loadPerSecond * dt)));
    }
    // Back to the main menu through the result screen's continue button.
    void Continue() {
        Frames(60);
        Tap(WonShown() ? "GameWonView.buttonContinue" : "GameLostView.buttonContinue");
        Frames(60);
        EXPECT_EQ(Game(), nullptr) << "continue leads back to the main menu";
    }
    std::vector<std::string> Expected(const char* outcome) const {
        const std::string level = "Level_" + std::to_string(stage);
        const std::string sep = std::string(outcome) == "failed" ? " " : "_";
        std::string shown = name;
        if (sep == " ") shown[shown.find_last_of('_')] = ' ';
        return {"Finished loading " + level + " (" + name + ")", level + " " + outcome + " (" + shown + ")"};
    }

    std::int32_t stage = 0;
    std::string name;
};

TEST_P(AssignTasksLevel, ACarefulPlayerEmptiesThePileAndTheNextStageIsSaved) {
    Start(GetParam());
    // Each employee is filled to a little under the limit until one can take what is left.
    const float margin = 0.03f;
    for (int turn = 0; turn < Game()->NumEmployees() && Game()->IsInitialized(); ++turn) {
        AssignTasksGame* game = Game();
        const std::int32_t i = game->CurrentEmployeeIndex();
        const float room = 1 - game->GetEmployeeLoad(i) - margin;
        const bool takesTheRest = i == game->NumEmployees() - 1 || game->UnassignedLoad() <= room;
        Hold(takesTheRest ? FramesFor(game->UnassignedLoad()) + 2 : FramesFor(room), 0.1f);
        EXPECT_LE(Game()->GetEmployeeLoad(i), 1.0f) << "employee " << i;
    }
    EXPECT_FALSE(Game()->IsInitialized());
    EXPECT_LE(Game()->UnassignedLoad(), 0.0f);
    ASSERT_TRUE(FramesUntil([this] { return WonShown(); }, 120));
    EXPECT_FALSE(LostShown());
    EXPECT_EQ(messages, Expected("complete"));
    EXPECT_EQ(SavedStage(), stage + 1);
    Continue();
}

TEST_P(AssignTasksLevel, HoldingOnOneEmployeeTooLongOverworksThemAndLoses) {
    Start(GetParam());
    // The pour is heard while the press lasts.
    AssignTasksGameView* view = Engine::FindFirstObjectByType<AssignTasksGameView>();
    ASSERT_NE(view->pourSound, nullptr);
    Play("down " + std::to_string(360) + " 700\nwait 0.2\n");
    EXPECT_TRUE(Game()->IsAssigning());
    EXPECT_TRUE(view->pourSound->isPlaying());
    Play("up 360 700\nwait 0.1\n");
    EXPECT_FALSE(view->pourSound->isPlaying());
    ASSERT_EQ(Game()->CurrentEmployeeIndex(), 1);
    // Past the limit of the next employee, who already carries a little.
    Hold(FramesFor(1.0f) + 5, 0.2f);
    ASSERT_NE(Game(), nullptr);
    EXPECT_GT(Game()->GetEmployeeLoad(1), 1.0f);
    EXPECT_EQ(Game()->CurrentEmployeeIndex(), 1);
    EXPECT_FALSE(view->pourSound->isPlaying()) << "the flow stopped with the loss";
    ASSERT_TRUE(LostShown());
    EXPECT_EQ(LostText(), "Too much work for one person!\nThey collapsed under the pile.");
    EXPECT_EQ(messages, Expected("failed"));
    EXPECT_EQ(SavedStage(), std::nullopt);
    Continue();
}

TEST_P(AssignTasksLevel, SendingEveryoneAwayWithWorkLeftLoses) {
    Start(GetParam());
    const std::int32_t employees = Game()->NumEmployees();
    for (std::int32_t i = 0; i < employees; ++i) Hold(2, 0.9f);
    ASSERT_NE(Game(), nullptr);
    EXPECT_EQ(Game()->CurrentEmployeeIndex(), employees);
    EXPECT_GT(Game()->UnassignedLoad(), 0.0f);
    ASSERT_TRUE(LostShown());
    EXPECT_EQ(LostText(), "Everyone went home,\nbut work is still left on the pile.");
    EXPECT_EQ(messages, Expected("failed"));
    EXPECT_EQ(SavedStage(), std::nullopt);
    Continue();
}

INSTANTIATE_TEST_SUITE_P(Variations, AssignTasksLevel, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "Variation" + std::to_string(info.param); });

}  // namespace

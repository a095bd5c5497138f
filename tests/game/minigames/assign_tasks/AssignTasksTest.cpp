// The assign-tasks rules on a level holding the model (and, where a test looks at them, its views
// and figures with the real animator controller).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/reflect/Content.h"
#include "engine/reflect/ReadContext.h"
#include "engine/ui/Text.h"
#include "game/minigames/assign_tasks/AssignTaskLoadView.h"
#include "game/minigames/assign_tasks/AssignTasksGame.h"
#include "game/minigames/assign_tasks/AssignTasksGameView.h"
#include "game/minigames/assign_tasks/AssignTasksModule.h"
#include "game/progression/screens/GameLostView.h"
#include "game/progression/screens/ProgressDotView.h"
#include "game/progression/screens/ProgressView.h"
#include "libs/Orv.Random/FisherYatesShuffle.h"
#include "libs/Orv.Random/Random.h"
#include "tests/ModuleSetup.h"
#include "tests/game/minigames/LevelWorld.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered = RegisterBeforeTests(RegisterAssignTasksModule);

namespace {

// The numbers a test can vary. Braced lists fill it by position, so {1, 0.9f, 0.9f, 0, 0.75f}
// means one employee, a start load fixed at 0.9, no tolerance and 0.75 load per second. Reordering
// the members would silently change the meaning of those lists.
struct Settings {
    std::int32_t numEmployees = 3;
    float minLoad = 0, maxLoad = 0.2f, tolerance = 0.1f, rate = 0.75f;
};

// Boots the game's scenes with a level built in code. SetUp prepares the lost screen, the boot
// helpers run Build while the level scene loads, and tests then press and release on the model and
// advance time with Frame. With the inherited frame time of 0.25 s and the default rate of 0.75,
// one frame moves 0.1875 of load.
class AssignTasks : public LevelWorld {
  protected:
    void SetUp() override {
        LevelWorld::SetUp();
        // Progress dots are cloned from their template through the type registry.
        Engine::Content::Install(runtime);
        // Boot calls this while building the core scene, so the lost screen exists before the
        // level loads. The label starts with a text of its own, so a loss text read later must
        // have been written since.
        coreExtras = [this](Engine::Scene& s) {
            Engine::GameObject* lost = Engine::GameObject::Create("Lost", &s);
            auto* label = lost->AddComponent<Engine::UI::Text>();
            label->text = "authored";
            lostView = lost->AddComponent<GameLostView>();
            lostView->text = label;
        };
    }
    std::string LostText() const { return lostView && lostView->text ? lostView->text->text : std::string(); }
    // Stops at the main menu with game still null. The builder runs later, in LoadLevelNow, when
    // this call has already returned, so it has to capture the settings by value.
    void BootBeforeTheLevel(Settings s = {}) {
        loadLevel = false;
        Boot(0, [=, this](Engine::Scene& scene) { Build(scene, s, 0, 0); });
    }
    void LoadLevelNow() {
        LevelSystem::Instance().LoadNextScene();
        Frame();
    }

    // The level: the game, and with `figures` > 0 the game view with that many figures, each with
    // `looks` looks, and a progress row.
    void BootGame(std::int32_t stage, Settings s = {}, int figures = 0, int looks = 4) {
        Boot(stage, [=, this](Engine::Scene& scene) { Build(scene, s, figures, looks); });
    }
    // Objects are created dormant so that their fields are filled in before any hook reads them.
    void Build(Engine::Scene& scene, Settings s, int figures, int looks) {
        Engine::GameObject* object = Engine::GameObject::CreateDormant("Game", scene, nullptr, false);
        game = object->AddComponent<AssignTasksGame>();
        game->numEmployees = s.numEmployees;
        game->minRandomLoadAtStart = s.minLoad;
        game->maxRandomLoadAtStart = s.maxLoad;
        game->loadTolerance = s.tolerance;
        game->loadPerSecond = s.rate;
        // Contains a backslash and an n as two characters; the tests expect the label to show a
        // real line break in their place.
        game->loseTextOverworked = "Too much!\\nOne collapsed.";
        game->loseTextNotEmpty = "Work left.";
        // A level with the model alone. The view and progress pointers stay null, so a test that
        // reads them must ask for figures, at least one more than there are employees.
        if (figures == 0) return;
        auto controller = Engine::Content::Load<Engine::AnimatorController>("anim/employee");
        Engine::GameObject* dotTemplate = Engine::GameObject::CreateDormant("Dot", scene, nullptr, false);
        auto* dot = dotTemplate->AddComponent<ProgressDotView>();
        dot->finishedObject = Engine::GameObject::CreateDormant("Done", scene, dotTemplate, false);
        // The template serves only as the source of the clones, so it is switched off itself.
        dotTemplate->SetActive(false);
        Engine::GameObject* row = Engine::GameObject::CreateDormant("Progress", scene, nullptr, false);
        progress = row->AddComponent<ProgressView>();
        progress->dotTemplate = dot;
        view = object->AddComponent<AssignTasksGameView>();
        view->progressView = progress;
        for (int i = 0; i < figures; ++i) {
            Engine::GameObject* figure =
                Engine::GameObject::CreateDormant("Employee" + std::to_string(i), scene, nullptr, false);
            auto* animator = figure->AddComponent<Engine::Animator>();
            animator->controller = controller;
            auto* load = figure->AddComponent<AssignTaskLoadView>();
            load->animator = animator;
            for (int l = 0; l < looks; ++l)
                load->variations.emplace_back(
                    Engine::GameObject::CreateDormant("Look" + std::to_string(l), scene, figure, false));
            view->employees.emplace_back(load);
        }
    }

    // Presses for `frames` frames of flow, then releases.
    void Hold(int frames) {
        game->StartAssigning();
        Frames(frames);
        game->StopAssigning();
    }
    std::vector<float> Loads() const {
        std::vector<float> out;
        for (std::int32_t i = 0; i < game->NumEmployees(); ++i) out.push_back(game->GetEmployeeLoad(i));
        return out;
    }

    // Borrowed pointers: coreExtras sets lostView and Build sets the others. They are null until
    // those have run.
    GameLostView* lostView = nullptr;
    AssignTasksGame* game = nullptr;
    AssignTasksGameView* view = nullptr;
    ProgressView* progress = nullptr;
};

// Deals the loads again from a generator seeded with the stage and expects identical floats, so
// the number and order of draws matter. Each of the three employees gives up 0.1 of room as
// tolerance, which makes the pile 3 - sum - 0.3. A sum between 0 and 0.6 puts it between 2.1 and
// 2.7.
TEST_F(AssignTasks, TheVariationDealsTheStartingLoadsAndThePileHoldsTheRestLessTheTolerance) {
    for (std::int32_t stage : {0, 5}) {
        Orv::Random::Random expected(stage);
        std::vector<float> loads;
        float sum = 0;
        for (int i = 0; i < 3; ++i) {
            loads.push_back(expected.NextFloat(0, 0.2f));
            sum += loads.back();
        }
        BootGame(stage);
        EXPECT_EQ(Loads(), loads);
        EXPECT_FLOAT_EQ(game->UnassignedLoad(), 3 - sum - 0.3f);
        EXPECT_GE(game->UnassignedLoad(), 2.1f);
        EXPECT_LE(game->UnassignedLoad(), 2.7f);
        EXPECT_FLOAT_EQ(game->UnassignedRatio(), game->UnassignedLoad() / 3);
        EXPECT_TRUE(game->IsInitialized());
        // Each pass gets its own save folder and log sink. The SetUp after the last pass leaves
        // something for the framework's own TearDown to close.
        TearDown();
        SetUp();
    }
}

// Four frames move 0.75 in steps of 0.1875. A start load is at most 0.2, so the employee ends at
// 0.95 or less and no loss interrupts the flow.
TEST_F(AssignTasks, WorkFlowsAtTheRateFrameByFrameWhileHeld) {
    BootGame(0);
    const float start = game->GetEmployeeLoad(0), pile = game->UnassignedLoad();
    std::vector<float> changes;
    game->OnChanged.Add([&] { changes.push_back(game->GetEmployeeLoad(0)); });
    game->StartAssigning();
    EXPECT_TRUE(changes.empty()) << "the start of the flow raises nothing";
    Frames(4);  // one second
    EXPECT_EQ(changes.size(), 4u);
    EXPECT_NEAR(game->GetEmployeeLoad(0), start + 0.75f, 1e-5f);
    EXPECT_NEAR(game->UnassignedLoad(), pile - 0.75f, 1e-5f);
    for (std::size_t i = 0; i < changes.size(); ++i)
        EXPECT_NEAR(changes[i], start + 0.1875f * static_cast<float>(i + 1), 1e-5f);
    game->StopAssigning();
    EXPECT_EQ(game->CurrentEmployeeIndex(), 1);
    Frames(4);
    EXPECT_NEAR(game->GetEmployeeLoad(1), Loads()[1], 0) << "nothing flows once released";
    EXPECT_NEAR(game->UnassignedLoad(), pile - 0.75f, 1e-5f);
}

// No frame is played between press and release, so no load moves, yet each release advances the
// line. After the third, the index is 3, one past the last employee, and the remaining pile makes
// it a loss.
TEST_F(AssignTasks, ReleasingAtOnceSendsAnEmployeeAwayAndTheLastOneLeavingWithWorkLeftLoses) {
    BootGame(1);
    const std::vector<float> start = Loads();
    for (int i = 0; i < 3; ++i) {
        game->StartAssigning();
        game->StopAssigning();
    }
    EXPECT_EQ(Loads(), start);
    EXPECT_EQ(game->CurrentEmployeeIndex(), 3);
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(wins, 0);
    EXPECT_EQ(LostText(), "Work left.");
    EXPECT_FALSE(game->IsInitialized());
}

TEST_F(AssignTasks, GivingMoreThanOneLosesWithTheOverworkedText) {
    BootGame(2, {}, 4);
    game->StartAssigning();
    // From a start between 0 and 0.2, the fifth or sixth step passes 1; for example 0.2 + 5 *
    // 0.1875 = 1.1375. The frames after that show that holding on does not report a second loss.
    Frames(20);
    EXPECT_GT(game->GetEmployeeLoad(0), 1.0f);
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(LostText(), "Too much!\nOne collapsed.");
    EXPECT_FALSE(game->IsAssigning());
    // The figure collapses and shows no load any more.
    Engine::Animator* figure = view->employees[0]->animator.get();
    EXPECT_EQ(figure->GetFloat(AssignTaskLoadView::loadHash), 0.0f);
    Frame();
    EXPECT_TRUE(figure->GetCurrentAnimatorStateInfo(0).IsName("Collapsed"));
    EXPECT_EQ(figure->GetLayerWeight(view->employees[0]->CrouchLayerIndex()), 0.0f);
}

// Both endings are reached in the same step, and overwork must take precedence: one loss and no
// win. The step is not cut down to what is left, so the pile ends at -0.0875.
TEST_F(AssignTasks, TheStepThatEmptiesThePileAndOverworksTheEmployeeLoses) {
    // One employee at a start load of 0.9, no tolerance: the pile is 0.1, and a step of 0.1875
    // empties it and takes the employee to 1.0875.
    BootGame(0, {1, 0.9f, 0.9f, 0, 0.75f});
    game->StartAssigning();
    Frame();
    EXPECT_LE(game->UnassignedLoad(), 0.0f);
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(wins, 0);
    EXPECT_EQ(LostText(), "Too much!\nOne collapsed.");
}

// The pile starts at 3 - 1.5 - 1.2 = 0.3 and falls to 0.1125, then to -0.075, while the employee
// reaches 0.875. Nobody releases here: the win itself moves the index to 1 and finishes the first
// dot.
TEST_F(AssignTasks, WinningOnAnEmployeeCountsThemAsSentAwayWithTheirDot) {
    // Loads of 0.5, tolerance 0.4: the pile of 0.3 goes to the first employee in two frames.
    BootGame(0, {3, 0.5f, 0.5f, 0.4f, 0.75f}, 4);
    ASSERT_EQ(progress->Dots().size(), 3u);
    std::vector<float> blends;
    game->OnChanged.Add([&] { blends.push_back(game->UnassignedRatio()); });
    game->StartAssigning();
    Frames(2);
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(game->CurrentEmployeeIndex(), 1);
    EXPECT_EQ(progress->NumFinished(), 1);
    EXPECT_TRUE(progress->Dots()[0]->IsFinished());
    EXPECT_FALSE(progress->Dots()[1]->IsFinished());
    // The pile per employee fell from its start to 0 or below.
    ASSERT_EQ(blends.size(), 2u);
    // Read backwards the ratios must rise, so they fell over time: about 0.0375, then -0.025, each
    // being the pile divided by three.
    EXPECT_TRUE(std::is_sorted(blends.rbegin(), blends.rend()));
    EXPECT_LE(blends.back(), 0.0f);
    Frames(4);
    EXPECT_EQ(wins, 1) << "the model reports once";
}

// The pile starts at 2 - 1.84 - 0.2 = -0.04. The idle frame shows that an empty pile alone decides
// nothing; the outcome comes with the first step of flow.
TEST_F(AssignTasks, APileThatStartsEmptyIsWonAtTheFirstFrameOfAssigning) {
    // At the default frame time a step of 0.1875 would take the employee from 0.92 to 1.1075 and
    // turn the win into a loss.
    dt = 1.0f / 60;  // a step of 0.0125, which the employees' room of 0.08 takes
    BootGame(0, {2, 0.92f, 0.92f, 0.1f, 0.75f});
    EXPECT_LE(game->UnassignedLoad(), 0.0f);
    Frame();
    EXPECT_EQ(wins, 0) << "nothing happens until work flows";
    game->StartAssigning();
    Frame();
    EXPECT_EQ(wins, 1);
}

// The pile is 2 - 2.4 = -0.4, so it is empty as well. The expected loss shows again that overwork
// is judged ahead of the win.
TEST_F(AssignTasks, AStartingLoadAboveOneLosesAsSoonAsWorkFlows) {
    BootGame(0, {2, 1.2f, 1.2f, 0, 0.75f});
    game->StartAssigning();
    Frame();
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(LostText(), "Too much!\nOne collapsed.");
}

TEST_F(AssignTasks, PressesBeforeTheLevelHasLoadedOrAfterItEndedDoNothing) {
    BootBeforeTheLevel();
    ASSERT_EQ(game, nullptr) << "the level is not loaded yet";
    LoadLevelNow();
    ASSERT_NE(game, nullptr);
    // Lose, then press and release again.
    for (int i = 0; i < 3; ++i) {
        game->StartAssigning();
        game->StopAssigning();
    }
    ASSERT_EQ(losses, 1);
    const std::vector<float> loads = Loads();
    // The line is already at index 3 here. If this press or its release were accepted, the index
    // could move on to 4 or a second loss could be sent.
    game->StartAssigning();
    EXPECT_FALSE(game->IsAssigning());
    Frames(8);
    game->StopAssigning();
    EXPECT_EQ(Loads(), loads);
    EXPECT_EQ(game->CurrentEmployeeIndex(), 3);
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(wins, 0);
}

TEST_F(AssignTasks, ReadingOutsideTheLineGivesNoLoad) {
    BootBeforeTheLevel();
    // Constructed outside any scene, so it has no employees yet: even index 0 lies outside the
    // line.
    AssignTasksGame before;
    EXPECT_EQ(before.GetEmployeeLoad(0), 0.0f);
    EXPECT_EQ(before.UnassignedRatio(), 0.0f) << "no division by the empty line";
    LoadLevelNow();
    // Three employees make 0 to 2 the valid indices. The smallest int32 is tried too, because
    // negating it or subtracting from it before the range check would overflow.
    EXPECT_EQ(game->GetEmployeeLoad(-1), 0.0f);
    EXPECT_EQ(game->GetEmployeeLoad(3), 0.0f);
    EXPECT_EQ(game->GetEmployeeLoad(std::numeric_limits<std::int32_t>::min()), 0.0f);
}

// Five figures meet three employees and three looks. Figures 0 to 2 are active and 3 and 4 are
// hidden. Looks repeat by i % 3, so figure 3 wears the same one as figure 0.
TEST_F(AssignTasks, TheViewShowsOneFigurePerEmployeeAndGivesThemShuffledLooks) {
    BootGame(3, {}, 5, 3);
    ASSERT_EQ(view->employees.size(), 5u);
    // A fresh generator with the stage as its seed. The view's shuffle has to match it without the
    // draws for the starting loads coming first.
    Orv::Random::Random random(3);
    std::vector<std::int32_t> shuffled =
        Orv::Random::FisherYatesShuffle::Shuffle(std::vector<std::int32_t>{0, 1, 2}, random);
    for (std::size_t i = 0; i < 5; ++i) {
        AssignTaskLoadView* figure = view->employees[i].get();
        EXPECT_EQ(figure->gameObject()->activeSelf(), i < 3);
        for (std::int32_t l = 0; l < 3; ++l)
            EXPECT_EQ(figure->variations[static_cast<std::size_t>(l)]->activeSelf(), l == shuffled[i % 3])
                << "figure " << i << " look " << l;
        EXPECT_EQ(figure->animator->GetFloat(AssignTaskLoadView::loadHash),
                  game->GetEmployeeLoad(std::int32_t(i)));
    }
    // The three figures in line look different from each other.
    EXPECT_NE(shuffled[0], shuffled[1]);
    EXPECT_NE(shuffled[1], shuffled[2]);
}

// The crouch weight is 0.8 times the load, so 0.5 gives 0.4, and a negative load gives 0. The leg
// weight is 1 in the frame after the figure was moved and drops back to 0 in the next one without
// movement.
TEST_F(AssignTasks, AFigureBendsUnderItsLoadAndWalksOnlyWhileMoved) {
    BootGame(0, {}, 4);
    AssignTaskLoadView* figure = view->employees[0].get();
    ASSERT_GE(figure->LegLayerIndex(), 0);
    ASSERT_GE(figure->CrouchLayerIndex(), 0);
    Engine::Animator* animator = figure->animator.get();
    figure->SetLoad(0.5f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(figure->CrouchLayerIndex()), 0.4f);
    EXPECT_FLOAT_EQ(animator->GetFloat(AssignTaskLoadView::loadHash), 0.5f);
    figure->SetLoad(1.0f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(figure->CrouchLayerIndex()), 0.8f);
    EXPECT_FALSE(animator->IsTriggerSet(AssignTaskLoadView::failHash)) << "a load of exactly 1 is allowed";
    figure->SetLoad(-0.5f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(figure->CrouchLayerIndex()), 0.0f);

    Frame();  // settles at its place
    EXPECT_EQ(animator->GetLayerWeight(figure->LegLayerIndex()), 0.0f);
    figure->transform()->localPosition.x += 0.5f;
    Frame();
    EXPECT_EQ(animator->GetLayerWeight(figure->LegLayerIndex()), 1.0f);
    Frame();
    EXPECT_EQ(animator->GetLayerWeight(figure->LegLayerIndex()), 0.0f);

    figure->SetVariation(7);  // outside the looks: nothing changes
    figure->SetVariation(-1);
    // One look was already active from the level's setup. The count would be 0 if an index out of
    // range hid the old look before being rejected.
    int active = 0;
    for (auto& look : figure->variations) active += look->activeSelf() ? 1 : 0;
    EXPECT_EQ(active, 1);
}

// Settings with one value that must be refused, and the field to be blamed for it. The type prefix
// is added by the test.
struct BadSetting {
    const char* field;
    Settings settings;
};

// AssignTasks is already a gtest Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class AssignTasksSettings : public AssignTasks, public ::testing::WithParamInterface<BadSetting> {};

// The error is thrown while the level loads and travels through Boot to the catch here. FAIL is
// reached only if the settings were accepted.
TEST_P(AssignTasksSettings, ASettingThatCannotWorkIsAContentErrorNamingTheField) {
    try {
        BootGame(0, GetParam().settings);
        FAIL() << "the level loaded";
    } catch (const Engine::ContentError& e) {
        EXPECT_EQ(e.Field(), std::string("AssignTasksGame.") + GetParam().field) << e.what();
        EXPECT_EQ(e.ObjectPath(), "Game");
    }
}

// Ordered comparisons with NaN are false, so a check written as rate <= 0 would let it pass. The
// cases using it require a check that NaN fails as well.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// A single value sets numEmployees and leaves the other defaults. Each full list departs from the
// defaults in one place, so the field named in the error is unambiguous.
INSTANTIATE_TEST_SUITE_P(Fields, AssignTasksSettings,
                         ::testing::Values(BadSetting{"numEmployees", {0}}, BadSetting{"numEmployees", {-2}},
                                           BadSetting{"loadPerSecond", {3, 0, 0.2f, 0.1f, 0}},
                                           BadSetting{"loadPerSecond", {3, 0, 0.2f, 0.1f, -0.75f}},
                                           BadSetting{"loadPerSecond", {3, 0, 0.2f, 0.1f, kNaN}},
                                           BadSetting{"loadTolerance", {3, 0, 0.2f, -0.1f, 0.75f}},
                                           BadSetting{"maxRandomLoadAtStart", {3, 0, kNaN, 0.1f, 0.75f}}));

// Three employees need four figures, so three is the largest count that must be refused.
TEST_F(AssignTasks, FewerFiguresThanEmployeesPlusOneIsAContentError) {
    try {
        BootGame(0, {}, 3);
        FAIL() << "the level loaded";
    } catch (const Engine::ContentError& e) {
        EXPECT_EQ(e.Field(), "AssignTasksGameView.employees") << e.what();
        EXPECT_NE(std::string(e.what()).find("at least 4"), std::string::npos) << e.what();
    }
}

// Four figures satisfy the count, so the refusal has to come from the empty list of looks. All
// four lack looks, and the error names the first.
TEST_F(AssignTasks, AFigureWithoutLooksIsAContentError) {
    try {
        BootGame(0, {}, 4, 0);
        FAIL() << "the level loaded";
    } catch (const Engine::ContentError& e) {
        EXPECT_EQ(e.Field(), "AssignTasksGameView.employees[0].variations") << e.what();
    }
}

}  // namespace

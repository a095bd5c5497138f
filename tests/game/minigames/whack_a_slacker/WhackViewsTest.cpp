/*
 * Checks the cubicle views, the time bar and the tap input of the whack minigame inside a whole
 * level that is built in code. BootLevel builds the scene and fills the fixture's pointers, so it
 * has to run before a test touches the game, the views or the camera. Tests then put workers to
 * sleep through the game object, step frames or send a tap, and read the outcome from animators,
 * bar materials and the fill image. The two error tests expect the exception to come out of
 * BootLevel itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Screen.h"
#include "engine/input/PointerEvents.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "game/core/InputView.h"
#include "game/minigames/whack_a_slacker/SlackerView.h"
#include "game/minigames/whack_a_slacker/WhackASlackerGameView.h"
#include "game/minigames/whack_a_slacker/WhackASlackerInputView.h"
#include "tests/game/minigames/whack_a_slacker/WhackWorld.h"

using Engine::GameObject;

namespace {

// Builds a controller with one Bool parameter and a single state without transitions, enough for
// the tests to read the flag back from an animator. Resolve returns an error only if something is
// wrong with the controller, so an empty result is expected here.
std::shared_ptr<Engine::AnimatorController> SleepController() {
    auto controller = std::make_shared<Engine::AnimatorController>();
    Engine::AnimatorControllerParameter sleeping;
    sleeping.name = "isSleeping";
    sleeping.type = Engine::AnimatorControllerParameterType::Bool;
    controller->parameters.push_back(sleeping);
    Engine::AnimatorControllerLayer layer;
    layer.name = "Base";
    layer.states.push_back(Engine::AnimatorState{});
    layer.states.back().name = "Awake";
    controller->layers.push_back(layer);
    EXPECT_FALSE(controller->Resolve().has_value());
    return controller;
}

// The authored level: the game, a camera looking at six cubicles in a row (each with a collider,
// two animators and a sleep bar sharing one material), the time bar, the tap relay and its input.
class WhackLevel : public WhackTest {
  protected:
    // The screen size is static state shared with later tests, so it is put back before the base
    // fixture tears down.
    void TearDown() override {
        Engine::Screen::Set(720, 1280, 96);
        WhackTest::TearDown();
    }

    // Tests pass Flat(-1, length) so that only the workers they put to sleep themselves are
    // expected to doze. The length is the time the bar needs to fill. dt must be set before this
    // call, because booting already advances the timer: length 1 with dt 0.1 leaves the bar at
    // 0.1.
    void BootLevel(const Engine::AnimationCurve& curve, int numViews = 6, bool withInput = true) {
        Engine::Screen::Set(720, 1280, 96);
        // The arguments are captured by value, so the builder holds its own copies and does not
        // depend on this call's parameters staying alive.
        Boot(0, [=, this](Engine::Scene& s) {
            game = GameObject::Create("Game", &s)->AddComponent<WhackASlackerGame>();
            game->difficultyCurve = curve;
            game->sleepTime = 1;

            GameObject* cameraObject = GameObject::Create("Main Camera", &s);
            cameraObject->SetTag("MainCamera");
            cameraObject->transform()->localPosition = {0, 0, 10};
            camera = cameraObject->AddComponent<Engine::Camera>();

            // A collider without a SlackerView, placed above the row as a wrong target for taps.
            GameObject* other = GameObject::Create("Plant", &s);
            other->transform()->localPosition = {0, 2, 0};
            other->AddComponent<Engine::BoxCollider>();

            // Starts from an empty list, so pointers from an earlier run of the builder cannot mix
            // with the new ones.
            views.clear();
            for (int i = 0; i < numViews; ++i) {
                GameObject* cubicle = GameObject::Create("Cubicle" + std::to_string(i), &s);
                // Spaces the cubicles 1.5 apart and centres six of them on x = 0: index 0 lands at
                // -3.75, index 3 at 0.75 and index 5 at 3.75.
                cubicle->transform()->localPosition = {static_cast<float>(i) * 1.5f - 3.75f, 0, 0};
                cubicle->AddComponent<Engine::BoxCollider>();
                auto* view = cubicle->AddComponent<SlackerView>();
                auto animator = [&](const char* name) {
                    GameObject* part = GameObject::Create(name, &s);
                    part->SetParent(cubicle);
                    auto* a = part->AddComponent<Engine::Animator>();
                    a->controller = SleepController();
                    return a;
                };
                view->cubicleAnimator = animator("Desk");
                view->characterAnimator = animator("Worker");
                GameObject* bar = GameObject::Create("Bar", &s);
                bar->SetParent(cubicle);
                auto* renderer = bar->AddComponent<Engine::MeshRenderer>();
                // All bars get the same material object, so a view that wrote its level straight
                // into it would change the other bars too.
                renderer->SetMaterial(barMaterial);
                view->renderer = renderer;
                views.push_back(view);
            }

            GameObject* hud = GameObject::Create("Hud", &s);
            timeBar = hud->AddComponent<Engine::UI::Image>();
            // A start value that the tests do not expect later, so a bar the view never updates is
            // noticed.
            timeBar->fillAmount = 0.5f;
            gameView = hud->AddComponent<WhackASlackerGameView>();
            gameView->timeFillImage = timeBar;
            // The order matters: the view at index i is paired with the game's worker i.
            for (SlackerView* v : views) gameView->slackerViews.emplace_back(v);

            GameObject* input = GameObject::Create("Input", &s);
            if (withInput) inputView = input->AddComponent<InputView>();
            input->AddComponent<WhackASlackerInputView>();
        });
    }

    // Reads the level through the renderer's active material, not through barMaterial, which has
    // to keep its own value.
    static float Level(SlackerView* view) { return view->renderer->activeMaterial()->GetFloat("_Level"); }
    static bool Sleeping(Engine::Animator* animator) {
        return animator->GetBool(SlackerView::isSleepinghash);
    }

    // A click relayed by the level's InputView at the screen point where `world` appears.
    void TapAt(Engine::Vector3 world) {
        Engine::Vector3 screen = camera->WorldToScreenPoint(world);
        Engine::PointerEventData e;
        e.position = {screen.x, screen.y};
        inputView->OnPointerClick.Invoke(e);
    }

    std::shared_ptr<Engine::Material> barMaterial = std::make_shared<Engine::Material>("Unlit");
    // These raw pointers refer to objects the scene owns; they stay null until BootLevel has run.
    Engine::Camera* camera = nullptr;
    std::vector<SlackerView*> views;
    Engine::UI::Image* timeBar = nullptr;
    WhackASlackerGameView* gameView = nullptr;
    InputView* inputView = nullptr;
};

TEST_F(WhackLevel, CubiclesArePairedWithTheWorkersByIndex) {
    BootLevel(Flat(-1, 10));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(views[static_cast<std::size_t>(i)]->Target(), game->GetSlacker(i));
}

TEST_F(WhackLevel, TheSleepBarFillsFromTwentyTwoPercentAndOnlyOnItsOwnCubicle) {
    barMaterial->SetFloat("_Level", 0.5f);
    dt = 0.1f;
    BootLevel(Flat(-1, 10));
    SlackerView* view = views[2];
    view->sleepBarOffset = 0.6f;  // authored, but the bar's start stays fixed
    game->GetSlacker(2)->PutToSleep(1);

    std::vector<std::pair<float, float>> seen;  // sleep amount, bar level
    // Each pair is taken before its frame, so the first one shows the bar right after PutToSleep.
    // At 0.1 s a frame and a sleep of 1 s, twelve frames are enough to reach the loss.
    for (int frame = 0; frame < 12; ++frame) {
        seen.emplace_back(game->GetSlacker(2)->SleepAmount(), Level(view));
        Frame();
    }
    ASSERT_EQ(losses, 1);
    EXPECT_EQ(Level(view), 1.0f);  // full at the moment of the loss
    for (auto [amount, level] : seen) {
        // The first 22 percent of the sleep shows an empty bar and the rest is stretched over its
        // full length: an amount of 0.61 gives 0.39 / 0.78 = 0.5.
        EXPECT_FLOAT_EQ(level, Engine::Clamp01((amount - 0.22f) / 0.78f)) << "amount " << amount;
        if (amount <= 0.22f) {
            EXPECT_EQ(level, 0.0f) << "amount " << amount;
        }
    }
    EXPECT_EQ(Level(views[1]), 0.0f);
    EXPECT_EQ(barMaterial->GetFloat("_Level"), 0.5f) << "the shared material must stay as authored";
}

TEST_F(WhackLevel, BothAnimatorsShowSleepingFromTheFirstStepOfDozing) {
    BootLevel(Flat(-1, 10));
    SlackerView* view = views[4];
    EXPECT_FALSE(Sleeping(view->cubicleAnimator.get()));
    game->GetSlacker(4)->PutToSleep(1);
    // No frame runs between PutToSleep and this check, so the flag has to be set within the call.
    // The same holds for Click below.
    EXPECT_TRUE(Sleeping(view->cubicleAnimator.get()));
    EXPECT_TRUE(Sleeping(view->characterAnimator.get()));
    EXPECT_FALSE(Sleeping(views[3]->characterAnimator.get()));
    view->Click();
    EXPECT_FALSE(game->GetSlacker(4)->IsAsleep());
    EXPECT_FALSE(Sleeping(view->cubicleAnimator.get()));
    EXPECT_FALSE(Sleeping(view->characterAnimator.get()));
}

TEST_F(WhackLevel, TheTimeBarFollowsTheTimerAndEndsFull) {
    dt = 0.1f;
    BootLevel(Flat(-1, 1));
    EXPECT_FLOAT_EQ(timeBar->fillAmount, 0.1f);
    // The cap of 20 frames ends the loop if the win never comes; about ten steps of 0.1 s should
    // do.
    for (int frame = 0; frame < 20 && wins == 0; ++frame) Frame();
    ASSERT_EQ(wins, 1);
    // Compared exactly: summing 0.1f steps may miss 1 slightly, but the final bar has to be
    // completely full.
    EXPECT_EQ(timeBar->fillAmount, 1.0f);
}

TEST_F(WhackLevel, TheTimeBarStaysWhereItWasAfterALoss) {
    BootLevel(Flat(-1, 10));
    game->GetSlacker(0)->PutToSleep(0.5f);
    Frame();
    ASSERT_EQ(losses, 1);
    float atLoss = timeBar->fillAmount;
    Frames(10);
    EXPECT_EQ(timeBar->fillAmount, atLoss);
}

TEST_F(WhackLevel, ATapOnACubicleWakesItsWorkerAndOnlyThatOne) {
    BootLevel(Flat(-1, 10));
    // Two workers sleep, so the test can tell a tap that wakes one of them from a tap that wakes
    // all. The long sleep keeps both from causing a loss in the meantime.
    game->GetSlacker(1)->PutToSleep(5);
    game->GetSlacker(3)->PutToSleep(5);
    Frame();

    TapAt(views[3]->transform()->position());
    EXPECT_FALSE(game->GetSlacker(3)->IsAsleep());
    EXPECT_TRUE(game->GetSlacker(1)->IsAsleep());
}

TEST_F(WhackLevel, ATapOnEmptySpaceOrAnotherColliderDoesNothing) {
    BootLevel(Flat(-1, 10));
    game->GetSlacker(2)->PutToSleep(5);
    // No frame passes between the two reads, so the amounts can be compared exactly.
    float before = game->GetSlacker(2)->SleepAmount();
    TapAt({0, 2, 0});   // the plant
    TapAt({0, -3, 0});  // nothing there
    EXPECT_EQ(game->GetSlacker(2)->SleepAmount(), before);
}

TEST_F(WhackLevel, FewerCubiclesThanWorkersIsAnError) {
    EXPECT_THROW(BootLevel(Flat(-1, 10), 5), Engine::MissingObjectError);
}

TEST_F(WhackLevel, TheTapRelayNeedsAnInputView) {
    EXPECT_THROW(BootLevel(Flat(-1, 10), 6, false), Engine::MissingObjectError);
}

}  // namespace

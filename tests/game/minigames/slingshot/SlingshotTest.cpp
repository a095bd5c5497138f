// The slingshot level: the swing, the seeded window, the tap's rule and its one-shot outcome, the
// delayed report, the aiming bar, the mirrored scene window, the simulated shot, the development
// bar line, and authored settings refused when the level loads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Build.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/InputEvents.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/reflect/ReadContext.h"
#include "engine/ui/Slider.h"
#include "game/core/InputView.h"
#include "game/minigames/slingshot/SlingshotAimView.h"
#include "game/minigames/slingshot/SlingshotGame.h"
#include "game/minigames/slingshot/SlingshotGameDebugView.h"
#include "game/minigames/slingshot/SlingshotInputView.h"
#include "game/minigames/slingshot/SlingshotModule.h"
#include "game/minigames/slingshot/SlingshotShotView.h"
#include "game/minigames/slingshot/SlingshotView.h"
#include "game/minigames/slingshot/SlingshotWindowView.h"
#include "tests/game/minigames/LevelWorld.h"

using Engine::GameObject;
using Outcomes = SlingshotGame::Outcomes;

namespace {

// The single state has no transitions, so nothing uses up a trigger once it is set and the tests
// can still read it with IsTriggerSet. Resolve() gives back an optional that holds a value when
// something is wrong, hence the check that it is empty.
std::shared_ptr<Engine::AnimatorController> ShotController() {
    auto controller = std::make_shared<Engine::AnimatorController>();
    auto add = [&](const char* name, Engine::AnimatorControllerParameterType type) {
        Engine::AnimatorControllerParameter p;
        p.name = name;
        p.type = type;
        controller->parameters.push_back(p);
    };
    add("Blend", Engine::AnimatorControllerParameterType::Float);
    add("Win", Engine::AnimatorControllerParameterType::Trigger);
    add("Lose", Engine::AnimatorControllerParameterType::Trigger);
    Engine::AnimatorControllerLayer layer;
    layer.name = "Base";
    layer.states.push_back(Engine::AnimatorState{});
    layer.states.back().name = "Aim";
    controller->layers.push_back(layer);
    EXPECT_FALSE(controller->Resolve().has_value());
    return controller;
}

// With frames of 0.25 s the default delay is four frames; at 1/60 s the default flight is 30.
// Tests that count frames lean on these values.
struct Authored {
    float swingPeriod = 3;
    float windowSize = 0.5f;
    float winLoseDelay = 1;
    float flightTime = 0.5f;
};

// The level as a scene authors it, small: the game, its five views and the tap relay; a wall at
// z = -3 whose window runs from x = -2 (windowMax, the bar's left end) to x = 2 (windowMin); the
// ball and its pouch at z = 3.
class SlingshotLevel : public LevelWorld {
  protected:
    // The time scale and the development flag are global and outlive a test, so they are put back
    // here, where it happens even when the test stopped at a failed ASSERT.
    void TearDown() override {
        Engine::Time::SetTimeScale(1);
        Engine::Build::SetDevelopment(false);
        LevelWorld::TearDown();
    }

    void BootLevel(std::int32_t stage, Authored authored = {}) {
        RegisterSlingshotModule();
        Boot(stage, [=, this](Engine::Scene& s) {
            GameObject* object = GameObject::Create("Game", &s);
            game = object->AddComponent<SlingshotGame>();
            game->swingPeriod = authored.swingPeriod;
            game->windowSize = authored.windowSize;

            GameObject* canvas = GameObject::CreateDormant("Canvas", s, nullptr, true);
            GameObject* touch = GameObject::CreateDormant("Touch", s, canvas, true);
            touch->AddComponent<InputView>();
            GameObject* bar = GameObject::CreateDormant("Bar", s, canvas, true);
            slider = bar->AddComponent<Engine::UI::Slider>();
            barWindow = dynamic_cast<Engine::RectTransform*>(
                GameObject::CreateDormant("Window", s, bar, true)->transform());
            // The bar's window is authored with a height other than the full 0 to 1, so that a
            // view overwriting the y anchors along with x would be noticed.
            barWindow->anchorMin = {0, 0.2f};
            barWindow->anchorMax = {1, 0.8f};

            // The parent is set first and the position after it, so `at` is local to the parent
            // where there is one and a world position otherwise.
            auto place = [&](const char* name, Engine::Vector3 at, GameObject* parent = nullptr) {
                GameObject* o = GameObject::Create(name, &s);
                if (parent) o->SetParent(parent, false);
                o->transform()->localPosition = at;
                return o->transform();
            };
            Engine::Transform* windowPos = place("WindowPos", {-2, 1.5f, -3});
            // The x scale of 4 is the distance from Min to Max, which turns a share of the bar
            // into the same share of that stretch: a window of 0.5 opens 2 units of the wall.
            windowPos->localScale = {4, 1, 1};
            Engine::Transform* frame = place("Frame", {0, 0, 0}, windowPos->gameObject());
            Engine::Transform* left = place("WallLeft", {0, 0, 0}, windowPos->gameObject());
            Engine::Transform* right = place("WallRight", {0, 0, 0}, windowPos->gameObject());
            // Each panel is 3 wide and centred 1.5 from its side's origin, so it begins at that
            // origin and reaches outwards. The position of wallLeft or wallRight is therefore the
            // edge of the opening itself, which the shot tests rely on. In depth a panel runs from
            // z = -3.1 to -2.9.
            for (auto [side, sign] : {std::pair{left, -1.0f}, std::pair{right, 1.0f}}) {
                Engine::Transform* panel = place("Panel", {1.5f * sign, 0, 0}, side->gameObject());
                panel->localScale = {3, 1.2f, 0.2f};
                panel->gameObject()->AddComponent<Engine::BoxCollider>();
            }
            windowView = object->AddComponent<SlingshotWindowView>();
            windowView->windowMin = place("Min", {2, 1.5f, -3});
            windowView->windowMax = place("Max", {-2, 1.5f, -3});
            windowView->windowPos = windowPos;
            windowView->windowScale = frame;
            windowView->wallLeft = left;
            windowView->wallRight = right;

            // The aim view has an object of its own because that object is switched off after a
            // tap; on the game's object it would take the game and the other views with it.
            aimView = GameObject::Create("Aim", &s)->AddComponent<SlingshotAimView>();
            aimView->slider = slider;
            aimView->window = barWindow;

            auto animator = [&](const char* name) {
                auto* a = GameObject::Create(name, &s)->AddComponent<Engine::Animator>();
                // Each animator gets a controller of its own, so the sling and the character share
                // no state.
                a->controller = ShotController();
                return a;
            };
            sling = animator("Sling");
            character = animator("Character");
            view = object->AddComponent<SlingshotView>();
            view->slingAnimator = sling;
            view->charAnimator = character;
            view->winLoseDelay = authored.winLoseDelay;

            Engine::Transform* pouch = place("Pouch", {0, 1.5f, 3});
            GameObject* ball = GameObject::Create("Ball", &s);
            // The ball starts inactive and kinematic, so that neither drawing nor physics moves it
            // before the shot.
            ball->SetActive(false);
            // This scale gives a ball of radius 0.1, the margin the shot tests compare with.
            ball->transform()->localScale = {0.2f, 0.2f, 0.2f};
            ball->AddComponent<Engine::SphereCollider>();
            projectile = ball->AddComponent<Engine::Rigidbody>();
            projectile->isKinematic = true;
            shot = object->AddComponent<SlingshotShotView>();
            shot->projectile = projectile;
            shot->pouch = pouch;
            shot->windowView = windowView;
            shot->flightTime = authored.flightTime;
            // More than the ball's radius of 0.1, so a ball aimed at this distance from an edge
            // clears it by 0.05.
            shot->clearance = 0.15f;
            hit = GameObject::Create("Wall", &s)->AddComponent<Engine::AudioSource>();
            hit->playOnAwake = false;
            // Silence will do, as only isPlaying is read. The clip is long enough to be still
            // playing a few frames after the knock.
            hit->clip = Engine::AudioClip::FromSamples(std::vector<float>(2 * 44100, 0.0f));
            shot->hitSound = hit;

            input = object->AddComponent<SlingshotInputView>();
        });
    }

    // A game of its own beside an empty level: it never hears LevelLoaded.
    SlingshotGame* Standalone() {
        Boot(0, [](Engine::Scene&) {});
        return GameObject::Create("Lone")->AddComponent<SlingshotGame>();
    }

    // Plays frames until the marker is inside (or outside) the window, by at least `margin`.
    void FramesUntilMarker(bool inside, float margin = 0.05f) {
        // The marker is tested before each frame, so no time passes if it is already in place. 400
        // frames of 1/60 s are 6.7 s, more than two swings of 3 s.
        for (int i = 0; i < 400; ++i) {
            const float half = game->WindowSize() / 2,
                        d = std::abs(game->SwingPosition() - game->WindowPosition());
            // The margin keeps the tap away from the edges: with a window of 0.5 the marker must
            // be closer than 0.2 to the centre to count as inside, and farther than 0.3 to count
            // as outside.
            if (inside ? d < half - margin : d > half + margin) return;
            Frame();
        }
        // FAIL leaves just this helper; the calling test is marked as failed but runs on.
        FAIL() << "the marker never got " << (inside ? "inside" : "outside") << " the window";
    }

    SlingshotGame* game = nullptr;
    SlingshotWindowView* windowView = nullptr;
    SlingshotAimView* aimView = nullptr;
    SlingshotView* view = nullptr;
    SlingshotShotView* shot = nullptr;
    SlingshotInputView* input = nullptr;
    Engine::UI::Slider* slider = nullptr;
    Engine::RectTransform* barWindow = nullptr;
    Engine::Animator* sling = nullptr;
    Engine::Animator* character = nullptr;
    Engine::Rigidbody* projectile = nullptr;
    Engine::AudioSource* hit = nullptr;
};

TEST_F(SlingshotLevel, TheMarkerSwingsOneCycleEverySwingPeriodFromTheMiddleUpwards) {
    SlingshotGame* lone = Standalone();  // frames of 0.25 s, a period of 3 s: twelve steps a cycle
    // The first step ran as the game was made; the marker is a twelfth of a cycle on its way up.
    std::vector<float> at{lone->SwingPosition()};
    for (int i = 0; i < 12; ++i) {
        Frame();
        at.push_back(lone->SwingPosition());
    }
    // The value is (0.5 + 1) / 2 = 0.75. Entry i is taken (i + 1) x 0.25 s into the swing, so
    // entry 2 is a quarter of the cycle, the top, and entry 12 is one step into the second cycle.
    const float sixth = (std::sin(2 * 3.1415927f / 12) + 1) / 2;
    EXPECT_FLOAT_EQ(at[0], sixth);
    EXPECT_FLOAT_EQ(at[2], 1.0f);     // 0.75 s in
    EXPECT_NEAR(at[5], 0.5f, 1e-6);   // 1.5 s in
    EXPECT_NEAR(at[8], 0.0f, 1e-6);   // 2.25 s in
    EXPECT_NEAR(at[11], 0.5f, 1e-6);  // a whole cycle
    EXPECT_FLOAT_EQ(at[12], sixth);   // the wrap is seamless
    Engine::Time::SetTimeScale(0);
    Frames(5);
    EXPECT_NEAR(lone->SwingPosition(), sixth, 1e-6);  // scaled time stands still
}

TEST_F(SlingshotLevel, AnyPeriodWrapsOnWholeCyclesSoTheMarkerCoversTheWholeBar) {
    SlingshotGame* lone = Standalone();
    lone->swingPeriod = 0.5f;  // two cycles a second
    // 30 frames make a cycle, so the 60 below cover two of them, wraps included.
    dt = 1.0f / 60;
    float lowest = 1, highest = 0, last = lone->SwingPosition();
    // A phase wrapped anywhere but on a whole cycle would show up as one large step. The bound
    // further down works out at about 0.105 of the bar.
    float biggestStep = 0;
    for (int i = 0; i < 60; ++i) {
        Frame();
        lowest = std::min(lowest, lone->SwingPosition());
        highest = std::max(highest, lone->SwingPosition());
        biggestStep = std::max(biggestStep, std::abs(lone->SwingPosition() - last));
        last = lone->SwingPosition();
    }
    // Steps of 12 degrees put some sample within 6 degrees of each end, where the marker is at
    // 0.997 or 0.003. The limits hold wherever in the swing the test starts.
    EXPECT_LT(lowest, 0.01f);
    EXPECT_GT(highest, 0.99f);
    // A sixtieth of a second moves the marker by pi * 2 / 0.5 / 60 / 2 of the bar at most: no jumps.
    EXPECT_LE(biggestStep, 3.1415927f * 2 / 0.5f / 60 / 2 + 1e-4f);
}

TEST_F(SlingshotLevel, APeriodOfZeroSetWhilePlayingStopsTheMarkerInsteadOfDividingByIt) {
    SlingshotGame* lone = Standalone();
    Frame();
    const float before = lone->SwingPosition();
    // A level refuses this value when it loads, so it can only arise by a change during play, as
    // here.
    lone->swingPeriod = 0;
    Frames(3);
    EXPECT_EQ(lone->SwingPosition(), before);
    EXPECT_FALSE(std::isnan(lone->SwingPosition()));
}

TEST_F(SlingshotLevel, TheSameVariationDrawsTheSameWindowWhollyOnTheBar) {
    SlingshotGame* lone = Standalone();
    for (int seed = 0; seed < 64; ++seed) {
        lone->InitWindow(seed);
        const float first = lone->WindowPosition();
        // The centre must stay half a window from each end: 0.25 to 0.75 for a size of 0.5, and
        // 0.1 to 0.9 for the 0.2 tried below.
        EXPECT_GE(first, 0.25f);
        EXPECT_LE(first, 0.75f);
        // Drawing again with the same seed must start afresh; a generator carried on from the
        // first draw would give another window.
        lone->InitWindow(seed);
        EXPECT_EQ(lone->WindowPosition(), first);
    }
    lone->windowSize = 0.2f;
    lone->InitWindow(3);
    EXPECT_GE(lone->WindowPosition(), 0.1f);
    EXPECT_LE(lone->WindowPosition(), 0.9f);
}

TEST_F(SlingshotLevel, TheWindowIsDrawnFromTheLevelsVariation) {
    BootLevel(2);
    EXPECT_TRUE(game->IsInitialized());
    // The second game is a yardstick: its window is drawn by hand from the same number the level
    // was booted with.
    SlingshotGame* lone = GameObject::Create("Lone")->AddComponent<SlingshotGame>();
    lone->InitWindow(2);
    EXPECT_EQ(game->WindowPosition(), lone->WindowPosition());
}

// `size` is the whole width of the window, so its edges lie at window - size / 2 and window + size
// / 2.
struct Judged {
    float swing, window, size;
    Outcomes outcome;
};

TEST(SlingshotRule, InsideTheWindowWithBothEdgesIncludedWins) {
    // The row with 0.45 and a width of 0.1 depends on how the edge is computed. In float, 0.5 -
    // 0.05 rounds to exactly 0.45f, so comparing with the edge wins, while the distance 0.5 -
    // 0.45f comes out slightly above 0.05 and would lose. The quarters in the rows above are exact
    // either way.
    for (const Judged& c : std::vector<Judged>{{0.5f, 0.5f, 0.5f, Outcomes::Won},
                                               {0.25f, 0.5f, 0.5f, Outcomes::Won},
                                               {0.75f, 0.5f, 0.5f, Outcomes::Won},
                                               {0.2499f, 0.5f, 0.5f, Outcomes::Lost},
                                               {0.7501f, 0.5f, 0.5f, Outcomes::Lost},
                                               {0.0f, 0.5f, 0.5f, Outcomes::Lost},
                                               {1.0f, 0.5f, 0.5f, Outcomes::Lost},
                                               {0.5f, 0.75f, 0.5f, Outcomes::Won},
                                               {0.45f, 0.5f, 0.1f, Outcomes::Won},
                                               {0.44f, 0.5f, 0.1f, Outcomes::Lost}}) {
        SCOPED_TRACE(std::to_string(c.swing) + " in " + std::to_string(c.window) + "/" +
                     std::to_string(c.size));
        EXPECT_EQ(SlingshotGame::Judge(c.swing, c.window, c.size), c.outcome);
    }
}

TEST_F(SlingshotLevel, ATapBeforeTheWindowIsDrawnIsJudgedAgainstAWindowAtZero) {
    SlingshotGame* lone = Standalone();
    Engine::Time::SetTimeScale(0);
    ASSERT_FALSE(lone->IsInitialized());
    EXPECT_EQ(lone->WindowPosition(), 0.0f);
    // A window of 0.5 centred on zero reaches up to 0.25 on the bar, while the marker stands at
    // 0.75 after its first step.
    const bool low = lone->SwingPosition() <= lone->WindowSize() / 2;
    lone->Release();
    EXPECT_EQ(lone->Outcome(), low ? Outcomes::Won : Outcomes::Lost);
    EXPECT_EQ(lone->Outcome(), Outcomes::Lost);  // the marker starts above 0.5
}

TEST_F(SlingshotLevel, ACarefulTapWinsAfterTheDelayAndTheMarkerStaysFrozen) {
    // A delay of four frames of 0.25 s; the wait counts the frame of the tap as its first.
    BootLevel(0, {.winLoseDelay = 1});
    FramesUntilMarker(true);
    input->HandleClick(*std::make_unique<Engine::PointerEventData>());
    EXPECT_EQ(game->Outcome(), Outcomes::Won);
    const float frozen = game->SwingPosition();
    EXPECT_TRUE(sling->IsTriggerSet(SlingshotView::winHash));
    EXPECT_TRUE(character->IsTriggerSet(SlingshotView::winHash));
    EXPECT_FALSE(sling->IsTriggerSet(SlingshotView::loseHash));
    EXPECT_TRUE(view->IsWaiting());
    // The bar disappears at once, while the report still has the whole delay to wait.
    EXPECT_FALSE(aimView->gameObject()->activeSelf());

    Frame();
    game->Release();  // a second tap, and Space in a development build, change nothing
    EXPECT_EQ(game->Outcome(), Outcomes::Won);
    Frame();
    EXPECT_EQ(wins, 0);  // the wait was not started again by the second tap
    Frame();
    // The tap's frame and three more make 4 x 0.25 = 1 s. Had the tap made one frame later started
    // the wait again, the win would come one frame after this.
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(losses, 0);
    EXPECT_EQ(game->SwingPosition(), frozen);
    // Eight more frames are twice the delay, time enough for a second report to show.
    Frames(8);
    EXPECT_EQ(wins, 1);
}

TEST_F(SlingshotLevel, ACarelessTapLosesAfterTheDelay) {
    BootLevel(1, {.winLoseDelay = 0.5f});
    FramesUntilMarker(false);
    game->Release();
    EXPECT_EQ(game->Outcome(), Outcomes::Lost);
    EXPECT_TRUE(sling->IsTriggerSet(SlingshotView::loseHash));
    EXPECT_TRUE(character->IsTriggerSet(SlingshotView::loseHash));
    EXPECT_EQ(losses, 0);
    // The tap's frame and this one make up the 0.5 s.
    Frame();
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(wins, 0);
}

TEST_F(SlingshotLevel, TheAimingBarShowsTheMarkerAndTheWindowKeepingItsHeight) {
    BootLevel(3);
    Frame();
    EXPECT_EQ(slider->value, game->SwingPosition());
    const float half = game->WindowSize() / 2;
    // The anchors are shares of the bar's width, so the window's edges can be written into them
    // without any scaling.
    EXPECT_FLOAT_EQ(barWindow->anchorMin.x, game->WindowPosition() - half);
    EXPECT_FLOAT_EQ(barWindow->anchorMax.x, game->WindowPosition() + half);
    EXPECT_EQ(barWindow->anchorMin.y, 0.2f);
    EXPECT_EQ(barWindow->anchorMax.y, 0.8f);
    EXPECT_TRUE(aimView->gameObject()->activeSelf());
}

TEST_F(SlingshotLevel, TheSceneWindowIsMirroredAndAsWideAsTheBarsWindow) {
    BootLevel(0);
    // Min is the right end at x = 2, so the share runs from right to left: 2 + (-4) x 0.75 = -1.
    // That is also where 0.25 along the bar falls when counted from the left end, -2 + 4 x 0.25.
    windowView->SetPositionLerp(1 - 0.25f);  // a window at 0.25 on the bar
    const Engine::Vector3 min = windowView->windowMin->position(), max = windowView->windowMax->position();
    const Engine::Vector3 at = windowView->windowPos->position();
    EXPECT_FLOAT_EQ(at.x, min.x + (max.x - min.x) * 0.75f);
    windowView->SetPositionLerp(7);  // clamped
    EXPECT_FLOAT_EQ(windowView->windowPos->position().x, max.x);
    // The walls move by half the size, in the parent's local units; scaled by 4, the opening is
    // 1.6 wide in the world.
    windowView->SetSizeLerp(0.4f);
    EXPECT_EQ(windowView->windowScale->localScale, Engine::Vector3(0.4f, 1, 1));
    EXPECT_EQ(windowView->wallLeft->localPosition, Engine::Vector3(-0.2f, 0, 0));
    EXPECT_EQ(windowView->wallRight->localPosition, Engine::Vector3(0.2f, 0, 0));
    // Synced from the model: the opening is centred where the bar's window is, mirrored.
    windowView->Sync(game);
    const float expected = max.x + (min.x - max.x) * game->WindowPosition();
    EXPECT_FLOAT_EQ(windowView->windowPos->position().x, expected);
}

// An undrawn window is at 0 on the bar, which mirrored is a share of 1, and that is the Max end.
// The frame and the two walls are left unset, so Sync has to manage without them.
TEST_F(SlingshotLevel, BeforeTheWindowIsDrawnTheSceneWindowStandsAtWindowMax) {
    SlingshotGame* lone = Standalone();
    GameObject* object = GameObject::Create("Scene Window");
    auto* w = object->AddComponent<SlingshotWindowView>();  // binds to the first game: the lone one
    // Each pair holds the address of a field, so the loop can create an object and store its
    // transform in that field.
    for (auto [field, x] :
         {std::pair{&w->windowMin, 2.0f}, std::pair{&w->windowMax, -2.0f}, std::pair{&w->windowPos, 0.0f}}) {
        GameObject* o = GameObject::Create("End");
        o->transform()->localPosition = {x, 0, 0};
        *field = o->transform();
    }
    w->Sync(lone);
    EXPECT_FLOAT_EQ(w->windowPos->position().x, -2.0f);
}

TEST_F(SlingshotLevel, AWinningShotGoesThroughTheOpening) {
    BootLevel(0);
    dt = 1.0f / 60;
    Frame();  // the tap's frame is a sixtieth of a second too
    FramesUntilMarker(true);
    game->Release();
    ASSERT_TRUE(shot->Launched());
    EXPECT_TRUE(projectile->gameObject()->activeSelf());
    EXPECT_FALSE(shot->pouch->gameObject()->activeSelf());
    const float left = windowView->wallLeft->position().x, right = windowView->wallRight->position().x;
    // The aim must be more than the ball's radius inside each edge, or the ball would clip the
    // panel.
    EXPECT_GT(shot->AimPoint().x, left + 0.1f);
    EXPECT_LT(shot->AimPoint().x, right - 0.1f);
    EXPECT_FLOAT_EQ(shot->AimPoint().z, -3.0f);
    Frames(90);  // a second and a half of simulation
    // The wall's far face is at z = -3.1, so a ball of radius 0.1 is wholly behind it once its
    // centre is past -3.2.
    EXPECT_LT(projectile->transform()->position().z, -3.2f) << "the ball should have passed the wall";
    EXPECT_FALSE(hit->isPlaying());  // nothing was hit
}

TEST_F(SlingshotLevel, ALosingShotBouncesOffTheWall) {
    BootLevel(2);
    dt = 1.0f / 60;
    Frame();  // the tap's frame is a sixtieth of a second too
    FramesUntilMarker(false);
    game->Release();
    ASSERT_TRUE(shot->Launched());
    const float left = windowView->wallLeft->position().x, right = windowView->wallRight->position().x;
    // On either side of the opening the aim is farther than a radius from the edge, so the whole
    // ball meets the panel.
    EXPECT_TRUE(shot->AimPoint().x < left - 0.1f || shot->AimPoint().x > right + 0.1f);
    Frames(25);  // the flight of 0.5 s is 30 frames: the knock comes when the ball meets the wall
    EXPECT_FALSE(hit->isPlaying());
    // The near face is at z = -2.9, so the ball touches with its centre at -2.8, after 5.8 of the
    // 6 units, or about frame 29. Frame 25 is clearly before the knock and frame 31 after it.
    Frames(6);
    EXPECT_TRUE(hit->isPlaying());
    Frames(59);
    // A centre nearer than -2.8 is on the pouch's side of the wall, 90 frames after the tap.
    EXPECT_GT(projectile->transform()->position().z, -2.8f) << "the ball should have bounced off the wall";
}

TEST_F(SlingshotLevel, ALostAimThatWouldSlipThroughIsMovedOntoTheWall) {
    BootLevel(0);
    const float left = windowView->wallLeft->position().x, right = windowView->wallRight->position().x;
    // Along the bar, position p meets the wall at x = -2 + 4p; the opening spans left..right.
    const float edge = (left + 2) / 4;  // the bar position of the opening's left edge
    // The aim for a win is pulled inwards by the clearance, because a ball sent exactly at the
    // edge would hit the panel.
    Engine::Vector3 won = shot->AimFor(edge, Outcomes::Won);
    EXPECT_FLOAT_EQ(won.x, left + 0.15f);
    // 0.01 of the bar is 0.04 on the wall, so unchanged this aim would lie inside the opening; a
    // lost shot is put the clearance outside the nearer edge instead.
    Engine::Vector3 lost = shot->AimFor(edge + 0.01f, Outcomes::Lost);
    EXPECT_FLOAT_EQ(lost.x, left - 0.15f);
    // The end of the bar is already on solid wall, so the aim stays where the marker points.
    EXPECT_FLOAT_EQ(shot->AimFor(0, Outcomes::Lost).x, -2.0f);
    EXPECT_FLOAT_EQ(shot->AimFor(0, Outcomes::Lost).y, windowView->windowPos->position().y);
    EXPECT_LT(std::abs(shot->AimFor((right + 2) / 4 - 0.01f, Outcomes::Lost).x - right), 0.16f);
    (void)right;
}

TEST(SlingshotDebugBar, MapsPositionsToCharactersWithinTheBar) {
    struct Case {
        int n;
        float pos;
        int index;
    };
    // The position is multiplied by the count and cut down to a whole number: 0.999 x 20 = 19.98
    // gives 19. A position of 1 would give 20, one past the end, so it is held at 19. NaN must be
    // caught before the conversion, as turning it into an int is undefined, and an empty bar gives
    // 0 rather than -1.
    for (const Case& c : std::vector<Case>{{20, 0, 0},
                                           {20, 0.5f, 10},
                                           {20, 0.999f, 19},
                                           {20, 1, 19},
                                           {20, 1.5f, 19},
                                           {20, -0.25f, 0},
                                           {1, 0.7f, 0},
                                           {0, 0.5f, 0},
                                           {20, std::numeric_limits<float>::quiet_NaN(), 0}}) {
        SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.pos));
        EXPECT_EQ(SlingshotGameDebugView::MapToSegment(c.n, c.pos), c.index);
    }
}

TEST(SlingshotDebugBar, TheLineMarksTheMarkerAndTheWindowWithTheClosingBracketCountedAfterTheOpening) {
    // The window runs from 0.25 to 0.75, segments 5 and 15, with the marker on segment 10. The
    // opening bracket put in at 5 pushes the marker to 11; the closing one then goes in at 15 of
    // the lengthened line. The last case shows the effect at its strongest: the marker on the
    // window's edge ends up beyond the bracket.
    EXPECT_EQ(SlingshotGameDebugView::BarLine(20, 0.5f, 0.5f, 0.5f), "-----[-----*---]------");
    EXPECT_EQ(SlingshotGameDebugView::BarLine(20, 0, 0.25f, 0.5f), "[*--------]-----------");
    EXPECT_EQ(SlingshotGameDebugView::BarLine(4, 1, 0.5f, 1), "[--]-*");
}

TEST_F(SlingshotLevel, DevelopmentBuildsLogTheBarEveryFrameAndShootOnSpace) {
    // The flag must be set before the level is booted, since the debug view is there or not from
    // the load on.
    Engine::Build::SetDevelopment(true);
    BootLevel(0);
    auto* debug = game->gameObject()->GetComponent<SlingshotGameDebugView>();
    ASSERT_NE(debug, nullptr);
    // Drops what was logged during the load, so that three frames must account for exactly three
    // bars.
    logLines.clear();
    Frames(3);
    int bars = 0;
    for (const std::string& line : logLines)
        if (line.size() == 22 && line.find('[') != std::string::npos && line.find(']') != std::string::npos)
            ++bars;
    EXPECT_EQ(bars, 3);
    Engine::Input::QueueKey("space", true);
    Frame();
    // The marker is wherever three frames have taken it, so the test asks for a decision and not
    // for which one.
    EXPECT_NE(game->Outcome(), Outcomes::Undecided);
}

TEST_F(SlingshotLevel, ReleaseBuildsCarryNoDebugView) {
    Engine::Build::SetDevelopment(false);
    BootLevel(0);
    // With no view listening for the key, the same press as in the development test must leave the
    // game undecided.
    EXPECT_EQ(game->gameObject()->GetComponent<SlingshotGameDebugView>(), nullptr);
    Engine::Input::QueueKey("space", true);
    Frame();
    EXPECT_EQ(game->Outcome(), Outcomes::Undecided);
}

TEST_F(SlingshotLevel, AViewWithoutAGameFailsAtCreation) {
    // BootLevel isn't used here, so the module has to be registered by hand.
    RegisterSlingshotModule();
    try {
        // The scene holds a view and no game, so the view's search for its game fails while the
        // level is being built.
        Boot(0, [](Engine::Scene& s) { GameObject::Create("Aim", &s)->AddComponent<SlingshotAimView>(); });
        FAIL() << "the level loaded";
    } catch (const Engine::MissingObjectError& e) {
        EXPECT_NE(std::string(e.what()).find("did not find a SlingshotGame in scene"), std::string::npos)
            << e.what();
    }
}

// Each case changes one setting from its default. `field` names the component as well as the
// setting, since the settings belong to three different components.
struct BadSetting {
    const char* name;
    Authored authored;
    const char* field;
};

class SlingshotAuthoring : public SlingshotLevel, public ::testing::WithParamInterface<BadSetting> {};

TEST_P(SlingshotAuthoring, ASettingThatCannotWorkFailsTheLevelLoadNamingTheField) {
    const BadSetting& bad = GetParam();
    ExpectAuthoringError([&] { BootLevel(0, bad.authored); }, bad.field);
}

// NaN gets past a check written as "refuse if not above zero by comparing <= 0", because that
// comparison is false for it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// A flight of zero has no usable speed, as the 6 units to the wall would be divided by it. A
// window of 1.5 can't lie wholly on a bar of length 1.
INSTANTIATE_TEST_SUITE_P(
    Settings, SlingshotAuthoring,
    ::testing::Values(BadSetting{"NoPeriod", {.swingPeriod = 0}, "SlingshotGame.swingPeriod"},
                      BadSetting{"BackwardsPeriod", {.swingPeriod = -3}, "SlingshotGame.swingPeriod"},
                      BadSetting{"PeriodNotANumber", {.swingPeriod = kNaN}, "SlingshotGame.swingPeriod"},
                      BadSetting{"NoWindow", {.windowSize = 0}, "SlingshotGame.windowSize"},
                      BadSetting{"WindowWiderThanTheBar", {.windowSize = 1.5f}, "SlingshotGame.windowSize"},
                      BadSetting{"EndlessDelay", {.winLoseDelay = kNaN}, "SlingshotView.winLoseDelay"},
                      BadSetting{"InstantFlight", {.flightTime = 0}, "SlingshotShotView.flightTime"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

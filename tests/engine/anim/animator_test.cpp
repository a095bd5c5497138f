/*
 * Runs Animator against the controllers of the fixture folder, from parameter ids through
 * transitions, layers, clip sampling and culling to the errors raised by bad content. A typical
 * test attaches an Animator to a new object, sets parameters or calls Play, advances with Tick,
 * and then reads the state info, the transform or the captured log lines. The first Tick shows a
 * state at its start time and later ones add their delta, and the expected series depend on that.
 * The bad-content cases instead write a controller to a temporary folder and inspect the exception
 * that loading it throws.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "engine/anim/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "tests/engine/anim/AnimWorld.h"

using namespace Engine;

// ------------------------------------------------------------------------------------------ ids

TEST(AnimatorHash, IsFnv1aAsSignedInt) {
    // Hashing no characters leaves the FNV offset basis, 2166136261, which read as a signed 32-bit
    // value is 2166136261 - 4294967296 = -2128831035.
    static_assert(Animator::StringToHash("") == -2128831035);  // usable for class-wide constants
    // The unsigned hash of "a" is 0xE40C292C, or 3826002220; subtracting 2^32 gives the negative
    // id. Ids above 2^31 - 1 wrap this way, while "isSleeping" stays positive.
    EXPECT_EQ(Animator::StringToHash("a"), -468965076);
    EXPECT_EQ(Animator::StringToHash("foobar"), -1080231576);
    EXPECT_EQ(Animator::StringToHash("shop"), -1471684439);
    EXPECT_EQ(Animator::StringToHash("isSleeping"), 2129519792);
}

TEST(AnimatorHash, TheGamesParameterNamesGetDistinctIds) {
    const char* names[] = {"shop",   "main",  "isSleeping", "Blend", "stackBlend", "level", "shooting",
                           "stress", "death", "new",        "in",    "out",        "win",   "Win",
                           "Lose",   "Shop",  "Main",       "Logo",  "Legs",       "Crouch"};
    std::set<int> ids;
    for (const char* n : names) ids.insert(Animator::StringToHash(n));
    // The set drops repeated ids, so two names that collide would make it smaller than the list.
    // Pairs such as "win" and "Win" also have to differ, since the hash depends on case.
    EXPECT_EQ(ids.size(), std::size(names));
}

// ------------------------------------------------------------------------------------------ parameters

using AnimatorParameters = AnimWorld;

TEST_F(AnimatorParameters, DefaultsAndValuesOfEveryKindByIdAndByName) {
    Animator* a = MakeAnimator(Object("A"), "controllers/parameters");
    const int open = Animator::StringToHash("open"), level = Animator::StringToHash("level"),
              speed = Animator::StringToHash("speed"), go = Animator::StringToHash("go");
    // These four values come from the controller asset, before any setter has run.
    EXPECT_TRUE(a->GetBool(open));
    EXPECT_EQ(a->GetInteger(level), 3);
    EXPECT_FLOAT_EQ(a->GetFloat(speed), 0.25f);
    EXPECT_FALSE(a->IsTriggerSet(go));

    // Setters and getters mix names and ids on purpose: a value set by name must be read back by
    // id and the other way round, so both forms have to reach the same parameter.
    a->SetBool("open", false);
    a->SetInteger(level, -7);
    a->SetFloat("speed", 1.5f);
    a->SetTrigger("go");
    EXPECT_FALSE(a->GetBool(open));
    EXPECT_EQ(a->GetInteger("level"), -7);
    EXPECT_FLOAT_EQ(a->GetFloat(speed), 1.5f);
    EXPECT_TRUE(a->IsTriggerSet(go));
    a->ResetTrigger(go);
    EXPECT_FALSE(a->IsTriggerSet(go));
    // Correct use in either form writes nothing to the log.
    EXPECT_TRUE(logs.empty());
}

TEST_F(AnimatorParameters, WrongKindIsIgnoredWithOneLogLine) {
    Animator* a = MakeAnimator(Object("A"), "controllers/parameters");
    a->SetFloat("open", 1);  // a Bool
    // The same mistake on the same parameter adds no second line, while "speed" below gets a line
    // of its own. Both parameters keep the defaults from the asset.
    a->SetFloat("open", 2);
    a->SetInteger("speed", 4);  // a Float
    EXPECT_TRUE(a->GetBool("open"));
    EXPECT_FLOAT_EQ(a->GetFloat("speed"), 0.25f);
    EXPECT_EQ(LogsContaining("\"open\" is of type Bool, not Float"), 1u);
    EXPECT_EQ(LogsContaining("\"speed\" is of type Float, not Int"), 1u);
}

TEST_F(AnimatorParameters, UnknownIdIsLoggedOncePerIdAndIgnored) {
    Animator* a = MakeAnimator(Object("Hand"), "controllers/parameters");
    const int unknown = Animator::StringToHash("nope");
    // Setting, triggering and reading one unknown id over three frames makes nine calls but a
    // single log line, so a mistake in per-frame code does not flood the log. Reading yields
    // false.
    for (int i = 0; i < 3; ++i) {
        a->SetBool(unknown, true);
        a->SetTrigger(unknown);
        EXPECT_FALSE(a->GetBool(unknown));
        rt.Tick(0.1f);
    }
    a->SetFloat("other", 1);
    a->SetFloat("other", 2);
    // Stops the test here if the count is off, because the lines below index into the log.
    ASSERT_EQ(logs.size(), 2u);
    // A call by id carries no name, so the first line can show just the number; the call by name
    // lets the second line quote "other".
    EXPECT_NE(logs[0].find(std::to_string(unknown)), std::string::npos) << logs[0];
    EXPECT_NE(logs[0].find("\"Hand\""), std::string::npos) << logs[0];
    EXPECT_NE(logs[1].find("\"other\""), std::string::npos) << logs[1];
}

TEST_F(AnimatorParameters, NoControllerIsLoggedOnceAndIgnored) {
    auto* a = Object("Bare")->AddComponent<Animator>();
    a->SetBool("x", true);
    a->SetTrigger(12);
    a->Play("Shop");
    rt.Tick(0.1f);
    EXPECT_EQ(a->layerCount(), 0);
    // Setting a bool, setting a trigger, playing a state and ticking share one line, so the
    // missing controller is reported once for the animator and not once per call.
    EXPECT_EQ(logs.size(), 1u);
}

// ------------------------------------------------------------------------------------------ transitions

using AnimatorTransitions = AnimWorld;

TEST_F(AnimatorTransitions, TriggerFiresOneTransitionAndIsConsumed) {
    Animator* a = MakeAnimator(Object("A"), "controllers/triggers");
    rt.Tick(0.1f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
    // A -> B and B -> C both wait for this trigger. Taking two transitions in one frame, or
    // leaving the trigger set after the first, would carry the state on to C.
    a->SetTrigger("go");
    rt.Tick(0.1f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));  // not on to C in the same frame
    EXPECT_FALSE(a->IsTriggerSet(Animator::StringToHash("go")));
    rt.Tick(0.1f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));  // consumed: B -> C does not fire
    a->SetTrigger("go");
    rt.Tick(0.1f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("C"));
    a->SetTrigger("reset");  // from any state
    rt.Tick(0.1f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
}

TEST_F(AnimatorTransitions, ResetTriggerCancelsAPendingTrigger) {
    Animator* a = MakeAnimator(Object("A"), "controllers/triggers");
    rt.Tick(0.1f);
    a->SetTrigger("go");
    a->ResetTrigger("go");
    rt.Tick(0.1f);
    // The second frame shows that the reset cancelled the transition and did not merely delay it.
    rt.Tick(0.1f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
}

TEST_F(AnimatorTransitions, TriggerWithoutAMatchingTransitionStaysSet) {
    Animator* a = MakeAnimator(Object("A"), "controllers/triggers");
    // Play also works before the first Tick, replacing the default state.
    a->Play("C");
    a->SetTrigger("go");  // C has no transition on "go"
    rt.Tick(0.1f);
    // A trigger is cleared by the transition that uses it or by ResetTrigger; the end of a frame
    // does not clear it.
    EXPECT_TRUE(a->IsTriggerSet(Animator::StringToHash("go")));
    a->Play("A");  // so it fires as soon as a state uses it
    rt.Tick(0.1f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));
}

struct ConditionCase {
    const char* name;
    // Changes the parameters of an animator that is resting in Idle.
    std::function<void(Animator&)> set;
    // Name of the state expected one frame after `set` has run.
    const char* state;
};

// Each case runs as a test of its own with a new fixture object, so parameters and log lines do
// not carry over from one case to the next.
class AnimatorConditions : public AnimWorld, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(AnimatorConditions, TransitionFiresExactlyWhenItsConditionHolds) {
    Animator* a = MakeAnimator(Object("A"), "controllers/conditions");
    rt.Tick(0.1f);
    // The asset's default parameter values must fire nothing; otherwise the state checked at the
    // end would not be the effect of `set`.
    ASSERT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    GetParam().set(*a);
    rt.Tick(0.1f);
    // Comparing the name itself makes a failure print the state that was reached, which a call to
    // IsName would not.
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, GetParam().state);
}

// The cases probe both sides of each comparison. "Greater" is strict: speed 0.5 equals the
// threshold and stays in Idle, while 0.75 moves to Fast. Level 2 matches the equality and 7 passes
// the greater-than test, but 3 satisfies neither and stays in Idle. The last argument turns the
// case name into the test name, so names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorConditions,
    ::testing::Values(ConditionCase{"Nothing", [](Animator&) {}, "Idle"},
                      ConditionCase{"BoolTrue", [](Animator& a) { a.SetBool("open", true); }, "Open"},
                      ConditionCase{"FloatAtThreshold", [](Animator& a) { a.SetFloat("speed", 0.5f); },
                                    "Idle"},
                      ConditionCase{"FloatGreater", [](Animator& a) { a.SetFloat("speed", 0.75f); }, "Fast"},
                      ConditionCase{"FloatLess", [](Animator& a) { a.SetFloat("speed", -1); }, "Reverse"},
                      ConditionCase{"IntEquals", [](Animator& a) { a.SetInteger("level", 2); }, "Level2"},
                      ConditionCase{"IntGreater", [](Animator& a) { a.SetInteger("level", 7); }, "High"},
                      ConditionCase{"IntNeither", [](Animator& a) { a.SetInteger("level", 3); }, "Idle"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimatorTransitions, BoolConditionLeadsBackWhenCleared) {
    Animator* a = MakeAnimator(Object("A"), "controllers/conditions");
    a->SetBool("open", true);
    // No settling frame is needed: the first Tick enters the default state and already checks its
    // transitions.
    rt.Tick(0.1f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Open"));
    // A bool keeps its value after a transition, unlike a trigger, so the way back has to be
    // opened by clearing it.
    a->SetBool("open", false);
    rt.Tick(0.1f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorTransitions, ExitTimeThenCrossFade) {
    GameObject* o = Object("A");
    Animator* a = MakeAnimator(o, "controllers/fade");
    // A reference to the live position, so each check below reads the value written by the latest
    // Tick.
    float& x = o->transform()->localPosition.x;
    rt.Tick(0.25f);  // A at 0
    rt.Tick(0.25f);
    rt.Tick(0.25f);
    rt.Tick(0.25f);  // A at 0.75
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
    rt.Tick(0.25f);  // A reaches its exit time: B starts with no weight yet
    // The target counts as the current state from the first frame of the fade, although its weight
    // is still 0 and x still shows the 0 of A.
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));
    EXPECT_TRUE(a->IsInTransition(0));
    EXPECT_FLOAT_EQ(x, 0);
    rt.Tick(0.25f);  // halfway through the half-second fade
    EXPECT_TRUE(a->IsInTransition(0));
    // 0.25 s of a 0.5 s fade gives B a weight of 0.5, so x = 0 * 0.5 + 4 * 0.5 = 2.
    EXPECT_FLOAT_EQ(x, 2);
    rt.Tick(0.25f);
    // The frame in which the weight reaches 1 also ends the transition, with x at the full 4 of B.
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_FLOAT_EQ(x, 4);
}

// ------------------------------------------------------------------------------------------ layers

struct LayerCase {
    const char* name;
    // Weights given to layers 0, 1 and 2, each from 0 to 1.
    float base, over, top;
    // The blended position expected after one frame.
    float x;
};

class AnimatorLayers : public AnimWorld, public ::testing::WithParamInterface<LayerCase> {};

// Each layer blends over the result of those below it, starting from the rest value: x = below +
// weight * (layer - below). For TopHalfOverFullOver that runs 0, then 2, then 10, then 10 + 0.5 *
// (-4 - 10) = 3. For HalfOver it is 2 + 0.5 * (10 - 2) = 6. A weight of 0 passes the value below
// through unchanged, and a weight of 1 replaces it.
TEST_P(AnimatorLayers, LayersOverrideInOrderByWeight) {
    GameObject* o = Object("A");
    Animator* a = MakeAnimator(o, "controllers/layers");
    a->SetLayerWeight(0, GetParam().base);
    a->SetLayerWeight(1, GetParam().over);
    a->SetLayerWeight(2, GetParam().top);
    rt.Tick(0.1f);
    EXPECT_FLOAT_EQ(o->transform()->localPosition.x, GetParam().x);
}

// Base holds x at 2, Over at 10, Top at -4; the object rests at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorLayers,
    ::testing::Values(LayerCase{"UpperLayersWithoutWeight", 1, 0, 0, 2}, LayerCase{"HalfOver", 1, 0.5f, 0, 6},
                      LayerCase{"FullOver", 1, 1, 0, 10}, LayerCase{"TopHalfOverFullOver", 1, 1, 0.5f, 3},
                      LayerCase{"TopFullWins", 1, 0.5f, 1, -4}, LayerCase{"HalfBaseFromRest", 0.5f, 0, 0, 1},
                      LayerCase{"NoLayerLeavesRest", 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimWorld, LayerNamesIndicesAndWeights) {
    Animator* a = MakeAnimator(Object("A"), "controllers/layers");
    ASSERT_EQ(a->layerCount(), 3);
    EXPECT_EQ(a->GetLayerName(0), "Base");
    EXPECT_EQ(a->GetLayerName(2), "Top");
    // An index past the last layer gives an empty name, and an unknown name gives -1 below;
    // neither lookup logs.
    EXPECT_EQ(a->GetLayerName(3), "");
    EXPECT_EQ(a->GetLayerIndex("Over"), 1);
    EXPECT_EQ(a->GetLayerIndex("Legs"), -1);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(0), 1);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0);
    // 0.8 * 1.5 is 1.2, which is stored as 1 without a log line.
    a->SetLayerWeight(1, 0.8f * 1.5f);  // clamped
    EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 1);
    a->SetLayerWeight(7, 1);  // ignored, logged
    // The single line comes from the weight set on layer 7, so everything before it was silent.
    EXPECT_EQ(logs.size(), 1u);
}

// ------------------------------------------------------------------------------------------ clips

using AnimatorClips = AnimWorld;

TEST_F(AnimatorClips, ClipMovesTheTransformByKnownValuesAndClampsAtTheEnd) {
    GameObject* o = Object("A");
    Animator* a = MakeAnimator(o, "controllers/move");
    const float expected[] = {0, 0.5f, 1, 1.5f, 2, 2, 2};  // x = 2t, held after t = 1
    // The seven ticks show t = 0 to 1.5 in steps of 0.25; from t = 1 on, the pose stays at the
    // last key.
    for (float x : expected) {
        rt.Tick(0.25f);
        EXPECT_FLOAT_EQ(o->transform()->localPosition.x, x);
    }
    // The pose is clamped but the time is not: six steps of 0.25 s on a one-second clip give 1.5.
    // Code that waits for a clip to finish can therefore test for 1 or more.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.5f);
}

TEST_F(AnimatorClips, LoopingClipWrapsAndStateSpeedAndTimeScaleApply) {
    GameObject* o = Object("A");
    Animator* a = MakeAnimator(o, "controllers/move");
    a->Play("Loop");
    const float expected[] = {0, 0.5f, 0, 0.5f};  // y = t mod 1
    // The ticks show t = 0, 0.5, 1 and 1.5, so the third pass checks that the end of the loop
    // shows the same pose as its start.
    for (float y : expected) {
        rt.Tick(0.5f);
        EXPECT_FLOAT_EQ(o->transform()->localPosition.y, y);
    }
    a->Play("Fast");  // move_x at twice the speed, under half the time scale
    rt.clock().SetTimeScale(0.5f);
    // This Tick shows Fast at time 0. The next one alone moves it: 0.5 s * 0.5 scale * 2 speed =
    // 0.5 s of clip time, where x = 2 * 0.5 = 1.
    rt.Tick(0.5f);
    rt.Tick(0.5f);
    EXPECT_FLOAT_EQ(o->transform()->localPosition.x, 1);  // 0.25 s of scaled time at speed 2
}

// Between the two thresholds the pose is linear, x = -1 + 4 * Blend, so 0.5 gives 1 and 0.25 gives
// 0. Outside them the nearest motion is used alone: 2 gives 3 and -5 gives -1. Each new value
// takes effect in the very next Tick, without smoothing.
TEST_F(AnimatorClips, BlendTreeMixesNeighbouringMotions) {
    struct Case {
        float blend, x;
    };
    GameObject* o = Object("A");
    Animator* a = MakeAnimator(o, "controllers/blend");
    // pose -1 at Blend 0, pose 3 at Blend 1.
    for (Case c : {Case{0.5f, 1}, Case{0, -1}, Case{1, 3}, Case{0.25f, 0}, Case{2, 3}, Case{-5, -1}}) {
        a->SetFloat("Blend", c.blend);
        rt.Tick(0.1f);
        EXPECT_FLOAT_EQ(o->transform()->localPosition.x, c.x) << "Blend " << c.blend;
    }
}

TEST_F(AnimatorClips, ActiveFlagCurveSwitchesAChildInSteps) {
    GameObject* o = Object("A");
    GameObject* child = Object("Child");
    // The clip reaches the child through its place below the animated object, so it is parented
    // before the first Tick.
    child->SetParent(o);
    Animator* a = MakeAnimator(o, "controllers/move");
    a->Play("Flicker");
    // Keys: on at 0, off at 0.5, on at 1. Steps, so still on at 0.25.
    const bool expected[] = {true, true, false, false, true};
    // The ticks show t = 0, 0.25, 0.5, 0.75 and 1. Each value holds until the next key, since a
    // flag has nothing in between.
    for (bool active : expected) {
        rt.Tick(0.25f);
        EXPECT_EQ(child->activeSelf(), active) << "at " << a->GetCurrentAnimatorStateInfo(0).normalizedTime;
    }
}

TEST_F(AnimatorClips, StatesNotPlayingReturnPropertiesToRest) {
    GameObject* o = Object("A");
    // Placed before the Animator is added, so that 5 is the rest value x returns to later.
    o->transform()->localPosition = {5, 6, 0};
    Animator* a = MakeAnimator(o, "controllers/move");
    // The third argument is the start time as a fraction of the clip. Starting at 1 shows the last
    // pose, x = 2, in the first Tick, which does not add its own delta.
    a->Play("Move", 0, 1);
    rt.Tick(0.1f);
    EXPECT_FLOAT_EQ(o->transform()->localPosition.x, 2);
    a->Play("Loop", 0, 0.5f);
    rt.Tick(0.1f);
    EXPECT_FLOAT_EQ(o->transform()->localPosition.x, 5);  // no longer animated: back at rest
    // The Loop state started at 0.5, and its first frame shows that time, so y = 0.5.
    EXPECT_FLOAT_EQ(o->transform()->localPosition.y, 0.5f);
}

// An animator culled while unseen keeps its time and its other properties; its transforms stay
// where they were until a frame sees it, and then show the pose of the time reached.
TEST_F(AnimatorClips, CullUpdateTransformsHoldsTheUnseenPoseAndKeepsTime) {
    GameObject* o = Object("A");
    auto* drawn = o->AddComponent<MeshRenderer>();
    GameObject* child = Object("Child");
    child->SetParent(o);
    Animator* a = MakeAnimator(o, "controllers/move");
    a->cullingMode = AnimatorCullingMode::CullUpdateTransforms;
    // Plays the part of the renderer for one frame: BeginFrame starts a frame in which nothing has
    // been seen yet, and Seen marks the mesh as drawn in it. It must run before each Tick whose
    // culling is being tested, because the animator goes by the latest frame.
    auto frame = [&](bool seen) {
        RendererVisibility::BeginFrame();
        if (seen) RendererVisibility::Seen(*drawn);
        EXPECT_EQ(drawn->isVisible(), seen);
    };
    // x = 2t, held after t = 1. No frame drawn yet in this run: it animates.
    ASSERT_EQ(Renderer::FramesDrawn(), 0u) << "this test needs a process that has drawn nothing";
    // The ticks show t = 0 and 0.25, so x = 0.5, and this is the pose that the unseen frames below
    // must hold.
    rt.Tick(0.25f);
    rt.Tick(0.25f);
    EXPECT_FLOAT_EQ(o->transform()->localPosition.x, 0.5f);
    frame(false);
    rt.Tick(0.25f);
    frame(false);
    // After two unseen ticks the time is 0.75, whose pose would be x = 1.5 if it were written.
    rt.Tick(0.25f);
    EXPECT_FLOAT_EQ(o->transform()->localPosition.x, 0.5f) << "held while unseen";
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f) << "its time runs on";
    frame(true);
    // The time goes on from 0.75 to 0.875, so x = 2 * 0.875 = 1.75. Had it paused while unseen, x
    // would be 2 * 0.375 = 0.75.
    rt.Tick(0.125f);
    EXPECT_FLOAT_EQ(o->transform()->localPosition.x, 1.75f) << "seen: the pose of the time reached";

    // Unseen, a state that animates no transform still shows (the child's active flag steps off at
    // 0.5), and the x it no longer animates stays put instead of returning to rest.
    a->Play("Flicker");
    const bool active[] = {true, true, false, false};
    // The ticks show Flicker at t = 0, 0.25, 0.5 and 0.75, all unseen. The active flag is not a
    // transform, so it is still written.
    for (bool on : active) {
        frame(false);
        rt.Tick(0.25f);
        EXPECT_EQ(child->activeSelf(), on);
        EXPECT_FLOAT_EQ(o->transform()->localPosition.x, 1.75f);
    }
    // The return to rest was postponed, not dropped: the first frame that sees the object carries
    // it out.
    frame(true);
    rt.Tick(0.25f);
    EXPECT_FLOAT_EQ(o->transform()->localPosition.x, 0) << "seen again: at rest, as Flicker leaves it";

    // Always animating, it writes its pose unseen as well.
    a->cullingMode = AnimatorCullingMode::AlwaysAnimate;
    // Starts at half of the one-second clip. The Tick below shows that time whatever its delta, so
    // x = 2 * 0.5 = 1.
    a->Play("Move", 0, 0.5f);
    frame(false);
    rt.Tick(0.01f);
    EXPECT_FLOAT_EQ(o->transform()->localPosition.x, 1);
}

TEST_F(AnimatorClips, AnUnseenAnimatorOfTransformsOnlyStillMovesThroughItsStates) {
    GameObject* o = Object("A");
    auto* drawn = o->AddComponent<MeshRenderer>();
    Animator* a = MakeAnimator(o, "controllers/fade");
    a->cullingMode = AnimatorCullingMode::CullUpdateTransforms;
    const float& x = o->transform()->localPosition.x;
    // One frame drawn with it in view, so that culling is in force; then out of view.
    RendererVisibility::BeginFrame();
    // This frame stays the latest one during the Tick below, so the animator counts as seen and
    // writes the first pose of A.
    RendererVisibility::Seen(*drawn);
    rt.Tick(0.25f);
    // A marker that neither state produces, A holding 0 and B holding 4, so a write made while
    // unseen would show.
    o->transform()->localPosition.x = -1;
    // Six unseen ticks add 1.5 s: the fourth brings A to its exit time at 1 s, the fifth is
    // halfway through the fade, and the sixth ends it. No renderer is marked as seen in these
    // frames.
    for (int i = 0; i < 6; ++i) {
        RendererVisibility::BeginFrame();
        rt.Tick(0.25f);
    }
    // A played through and the half-second fade to B is over, with the pose left alone.
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_FLOAT_EQ(x, -1);
    RendererVisibility::BeginFrame();
    RendererVisibility::Seen(*drawn);
    rt.Tick(0.01f);
    EXPECT_FLOAT_EQ(x, 4) << "seen again: the pose of the state it reached";
}

TEST_F(AnimatorClips, MissingObjectInAClipIsLoggedOnceAndTheRestPlays) {
    GameObject* o = Object("Hand");
    Object("Child")->SetParent(o);  // for the controller's other clips
    Animator* a = MakeAnimator(o, "controllers/move");
    a->Play("Broken");
    // The binding fails once and stays silent in later frames, so three ticks still give one line.
    for (int i = 0; i < 3; ++i) rt.Tick(0.1f);
    // The clip's curve for z works although another of its curves has no target: a missing object
    // disables its own curve and not the whole clip.
    EXPECT_FLOAT_EQ(o->transform()->localPosition.z, 7);
    EXPECT_EQ(LogsContaining("\"Missing/Thing\""), 1u);
    // Nothing else may log, which is why the child for the other clips was created above.
    EXPECT_EQ(logs.size(), 1u);
}

TEST_F(AnimatorClips, UnknownStateIsLoggedOnceAndIgnored) {
    Animator* a = MakeAnimator(Object("A"), "controllers/move");
    a->Play("Loop");
    a->Play("Nowhere");
    // Naming the layer explicitly meets the same missing state and adds no second line. Both calls
    // leave Loop playing.
    a->Play("Nowhere", 0);
    rt.Tick(0.1f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Loop"));
    EXPECT_EQ(LogsContaining("\"Nowhere\""), 1u);
}

TEST_F(AnimatorClips, DisabledAnimatorPausesAndKeepsItsState) {
    GameObject* o = Object("A");
    Animator* a = MakeAnimator(o, "controllers/move");
    rt.Tick(0.25f);
    rt.Tick(0.25f);
    o->SetActive(false);
    rt.Tick(0.25f);
    o->SetActive(true);
    rt.Tick(0.25f);
    // The ticks show 0 and 0.25, the inactive one adds nothing, and the last reaches 0.5. Time
    // running on while inactive would give 0.75, and a restart on activation would give 0.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    EXPECT_FLOAT_EQ(o->transform()->localPosition.x, 1);
}

// ------------------------------------------------------------------------------------------ bad content

struct BadController {
    // Names the test case and also becomes part of its temporary folder, so it must be unique and
    // valid in a file name.
    const char* name;
    // The whole text of the controller file.
    const char* json;
    // The path of the faulty field, compared in full.
    const char* field;
    // A fragment that the message must contain, so the rest of its wording may change without
    // breaking the case.
    const char* problem;
};

class BadControllerContent : public AnimWorld, public ::testing::WithParamInterface<BadController> {};

TEST_P(BadControllerContent, ErrorNamesFileFieldAndExpectation) {
    const BadController& bad = GetParam();
    // The process id and the case name keep test processes that run at the same time from sharing
    // a folder.
    auto dir = std::filesystem::temp_directory_path() /
               ("oh-anim-" + std::to_string(::getpid()) + "-" + std::string(bad.name));
    std::filesystem::create_directories(dir / "controllers");
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before Load reads it.
    std::ofstream(dir / "controllers" / "bad.json") << bad.json;
    // The fixture folder stays on as the second root because some cases refer to its clips, such
    // as clips/pose_x0. The destructor of AnimWorld puts the normal root back afterwards.
    Content::SetRoots({dir.string(), std::string(OH_SOURCE_DIR) + "/tests/content/anim"});
    try {
        Content::Load<AnimatorController>("controllers/bad");
        // Reached when the load throws nothing; without this line a controller that is wrongly
        // accepted would pass the test.
        ADD_FAILURE() << "loading should fail";
    } catch (const ContentError& e) {
        EXPECT_NE(e.File().find("controllers/bad.json"), std::string::npos) << e.what();
        EXPECT_EQ(e.Field(), bad.field) << e.what();
        EXPECT_NE(e.Problem().find(bad.problem), std::string::npos) << e.what();
    }
    // A failed EXPECT does not leave the function, so the folder is also removed when one of the
    // checks above fails.
    std::filesystem::remove_all(dir);
}

// Builds a controller with one layer around the given states and transitions. It declares the
// parameters the cases refer to: "go" is a Trigger, "on" a Bool and "f" a Float. The parts are
// joined as adjacent string literals, so both arguments must be literals themselves and not
// variables.
#define OH_LAYER(states, transitions)                                                                                                                                                                    \
    R"({"type": "AnimatorController", "parameters": [{"name": "go", "type": "Trigger"}, {"name": "on", "type": "Bool"}, {"name": "f", "type": "Float"}], "layers": [{"name": "Base", "states": )" states \
    R"(, "transitions": )" transitions "}]}"

// The field path ends at the key that is wrong, such as transitions[0].to, or at the enclosing
// condition when its comparison is missing or does not suit the parameter type. Of two duplicates
// the later is reported: states[1].name, curves[1], and conditions[0].less after "greater".
// "Tranform" and "wieght" are misspelt on purpose, to show that unknown names are rejected and not
// skipped. The last five cases spell out their JSON because they change parameters or layer fields
// that OH_LAYER fixes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadControllerContent,
    ::testing::Values(
        BadController{"UnknownTarget", OH_LAYER(R"([{"name": "A"}])", R"([{"from": "A", "to": "B"}])"),
                      "AnimatorController.layers[0].transitions[0].to", "no state named \"B\""},
        BadController{"UnknownSource", OH_LAYER(R"([{"name": "A"}])", R"([{"from": "Z", "to": "A"}])"),
                      "AnimatorController.layers[0].transitions[0].from", "no state named \"Z\""},
        BadController{"UnknownParameter",
                      OH_LAYER(R"([{"name": "A"}])",
                               R"([{"from": "A", "to": "A", "conditions": [{"parameter": "gone"}]}])"),
                      "AnimatorController.layers[0].transitions[0].conditions[0].parameter",
                      "no parameter named \"gone\""},
        BadController{
            "TriggerCompared",
            OH_LAYER(R"([{"name": "A"}])",
                     R"([{"from": "A", "to": "A", "conditions": [{"parameter": "go", "equals": true}]}])"),
            "AnimatorController.layers[0].transitions[0].conditions[0]", "takes no comparison"},
        BadController{
            "BoolGreater",
            OH_LAYER(R"([{"name": "A"}])",
                     R"([{"from": "A", "to": "A", "conditions": [{"parameter": "on", "greater": 1}]}])"),
            "AnimatorController.layers[0].transitions[0].conditions[0]", "\"equals\": true or false"},
        BadController{"FloatWithoutComparison",
                      OH_LAYER(R"([{"name": "A"}])",
                               R"([{"from": "A", "to": "A", "conditions": [{"parameter": "f"}]}])"),
                      "AnimatorController.layers[0].transitions[0].conditions[0]", "needs \"equals\""},
        BadController{
            "TwoComparisons",
            OH_LAYER(
                R"([{"name": "A"}])",
                R"([{"from": "A", "to": "A", "conditions": [{"parameter": "f", "greater": 1, "less": 2}]}])"),
            "AnimatorController.layers[0].transitions[0].conditions[0].less", "at most one comparison"},
        BadController{"DuplicateState", OH_LAYER(R"([{"name": "A"}, {"name": "A"}])", "[]"),
                      "AnimatorController.layers[0].states[1].name", "a second state named \"A\""},
        BadController{
            "BlendOnBool",
            OH_LAYER(
                R"([{"name": "A", "blend": {"parameter": "on", "motions": [{"threshold": 0, "clip": {"asset": "clips/pose_x0"}}]}}])",
                "[]"),
            "AnimatorController.layers[0].states[0].blend.parameter", "needs a Float or Int parameter"},
        BadController{"MissingClip", OH_LAYER(R"([{"name": "A", "clip": {"asset": "clips/none"}}])", "[]"),
                      "AnimatorController.layers[0].states[0].clip", "not found"},
        BadController{
            "UnknownProperty",
            OH_LAYER(
                R"([{"name": "A", "clip": {"curves": [{"component": "Transform", "property": "localPosition.w", "keys": [[0, 1]]}]}}])",
                "[]"),
            "AnimatorController.layers[0].states[0].clip.curves[0].property",
            "no animatable property \"localPosition.w\" (known: localPosition.x"},
        BadController{
            "UnknownComponent",
            OH_LAYER(
                R"([{"name": "A", "clip": {"curves": [{"component": "Tranform", "property": "localScale.x", "keys": [[0, 1]]}]}}])",
                "[]"),
            "AnimatorController.layers[0].states[0].clip.curves[0].component",
            "\"Tranform\" has no animatable properties"},
        BadController{
            "DuplicateCurve",
            OH_LAYER(
                R"([{"name": "A", "clip": {"curves": [{"component": "Transform", "property": "localScale.x", "keys": [[0, 1]]}, {"component": "Transform", "property": "localScale.x", "keys": [[0, 2]]}]}}])",
                "[]"),
            "AnimatorController.layers[0].states[0].clip.curves[1]", "a second curve"},
        BadController{"ParameterType",
                      R"({"type": "AnimatorController", "parameters": [{"name": "x", "type": "Boolean"}]})",
                      "AnimatorController.parameters[0].type",
                      "expected \"Float\", \"Int\", \"Bool\" or \"Trigger\""},
        BadController{
            "ParameterDefault",
            R"({"type": "AnimatorController", "parameters": [{"name": "x", "type": "Int", "default": 0.5}]})",
            "AnimatorController.parameters[0].default", "expected an integer"},
        BadController{"LayerWeight",
                      R"({"type": "AnimatorController", "layers": [{"name": "L", "weight": 2}]})",
                      "AnimatorController.layers[0].weight", "from 0 to 1"},
        BadController{"DefaultState",
                      R"({"type": "AnimatorController", "layers": [{"name": "L", "defaultState": "X"}]})",
                      "AnimatorController.layers[0].defaultState", "no state named \"X\""},
        BadController{"UnknownField",
                      R"({"type": "AnimatorController", "layers": [{"name": "L", "wieght": 1}]})",
                      "AnimatorController.layers[0].wieght", "unknown field"}),
    [](const auto& info) { return std::string(info.param.name); });

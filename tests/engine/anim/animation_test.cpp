/*
 * Plays clips through the Animation component on objects of a loaded scene and reads back what
 * they write to the transforms. The fixture loads AnimScene next to the test scene; each test
 * finds its objects by name, starts a clip, advances time with Tick and compares poses. The first
 * Tick after a clip starts shows it at time 0, and later ones add their delta, so the expected
 * series run one step behind the number of ticks.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/reflect/TypeRegistry.h"
#include "tests/engine/anim/AnimWorld.h"

using namespace Engine;

// A component with an authored curve, as a level's difficulty curve would be.
class CurveHolder : public Component {
  public:
    AnimationCurve difficultyCurve;
    static void Describe(Fields<CurveHolder>& f) { f("difficultyCurve", &CurveHolder::difficultyCurve); }
};
// Test-only types register with the test program itself.
[[maybe_unused]] const bool registeredCurveHolder =
    Engine::TypeRegistry::RegisterComponent<CurveHolder>("CurveHolder");

namespace {

class AnimScene : public AnimWorld {
  protected:
    AnimScene() {
        // The load request is carried out by ProcessPendingScenes, so the lookup by name has to
        // come after that call.
        SceneManager::LoadScene("AnimScene", LoadSceneMode::Additive);
        rt.ProcessPendingScenes();
        loaded = rt.FindSceneByNameOrPath("AnimScene");
    }
    GameObject* Find(const char* name) { return loaded ? loaded->Find(name) : nullptr; }
    Scene* loaded = nullptr;
};

}  // namespace

TEST_F(AnimScene, AuthoredAnimatorAnimationAndCurveLoad) {
    ASSERT_NE(loaded, nullptr);
    auto* animator = Find("Hand")->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_TRUE(animator->controller);
    EXPECT_EQ(animator->controller->assetPath, "controllers/move");
    auto* gun = Find("Gun")->GetComponent<Animation>();
    ASSERT_NE(gun, nullptr);
    EXPECT_NE(gun->GetClip("move_x"), nullptr);  // named after its asset path
    EXPECT_NE(gun->GetClip("Fire"), nullptr);    // inline, named in place
    // Clip names are matched with their case: "Fire" exists, "fire" does not.
    EXPECT_EQ(gun->GetClip("fire"), nullptr);
    const AnimationCurve& curve = Find("Level")->GetComponent<CurveHolder>()->difficultyCurve;
    EXPECT_EQ(curve.LastKeyTime(), 60);
    EXPECT_NEAR(curve.Evaluate(45), 4.5f, 1e-4f);
}

TEST_F(AnimScene, PlaysAClipByNameUntilItsEnd) {
    GameObject* gunObject = Find("Gun");
    auto* gun = gunObject->GetComponent<Animation>();
    rt.Tick(0.25f);
    EXPECT_FALSE(gun->IsPlaying());  // playAutomatically is off
    ASSERT_TRUE(gun->Play("Fire"));
    EXPECT_TRUE(gun->IsPlaying("Fire"));
    // Fire: x rotation from 0 to -30 degrees over half a second.
    const float expected[] = {0, -15, -30};
    // The ticks show t = 0, 0.25 and 0.5. The third lands exactly on the end, so it both writes
    // -30 and stops the clip.
    for (float angle : expected) {
        rt.Tick(0.25f);
        EXPECT_NEAR(gunObject->transform()->localEulerAngles().x, angle, 1e-3f);
    }
    EXPECT_FALSE(gun->IsPlaying());  // a clamped clip stops at its end, keeping the last pose
    rt.Tick(0.25f);
    EXPECT_NEAR(gunObject->transform()->localEulerAngles().x, -30, 1e-3f);
}

TEST_F(AnimScene, PlayGoesOnWithoutRewindingUnlessStoppedFirst) {
    GameObject* gunObject = Find("Gun");
    auto* gun = gunObject->GetComponent<Animation>();
    gun->Play("move_x");  // x = 2t over one second
    rt.Tick(0.25f);
    rt.Tick(0.25f);
    // Playing the clip that already runs leaves its time alone: the three ticks show t = 0, 0.25
    // and 0.5, giving x = 2 * 0.5 = 1. A rewind here would give 0.
    gun->Play("move_x");
    rt.Tick(0.25f);
    EXPECT_FLOAT_EQ(gunObject->transform()->localPosition.x, 1);
    // Stop does rewind, so the next Play shows t = 0 first and then t = 0.25, where x = 0.5.
    gun->Stop();
    EXPECT_FALSE(gun->IsPlaying());
    gun->Play("move_x");
    rt.Tick(0.25f);
    EXPECT_FLOAT_EQ(gunObject->transform()->localPosition.x, 0);
    rt.Tick(0.25f);
    EXPECT_FLOAT_EQ(gunObject->transform()->localPosition.x, 0.5f);
}

TEST_F(AnimScene, DefaultClipPlaysAutomaticallyAndLoops) {
    GameObject* idleObject = Find("Idle");
    auto* idle = idleObject->GetComponent<Animation>();
    const float expected[] = {0, 0.5f, 0, 0.5f};  // loop_y: y = t mod 1
    // Half-second ticks show t = 0, 0.5, 1 and 1.5, and the loop wraps the last two to 0 and 0.5.
    for (float y : expected) {
        rt.Tick(0.5f);
        EXPECT_FLOAT_EQ(idleObject->transform()->localPosition.y, y);
    }
    EXPECT_TRUE(idle->IsPlaying("loop_y"));
}

TEST_F(AnimScene, UnknownClipIsLoggedOnceAndIgnored) {
    auto* gun = Find("Gun")->GetComponent<Animation>();
    EXPECT_FALSE(gun->Play("Reload"));
    EXPECT_FALSE(gun->Play("Reload"));
    EXPECT_FALSE(gun->Play());  // no default clip
    rt.Tick(0.1f);
    EXPECT_FALSE(gun->IsPlaying());
    EXPECT_EQ(LogsContaining("\"Reload\""), 1u);
    // One line is for "Reload", whose second attempt stays silent, and one is for Play() without a
    // default clip.
    EXPECT_EQ(LogsContaining("Animation on \"Gun\""), 2u);
}

TEST_F(AnimScene, AnimationWritesOnlyItsClipsProperties) {
    GameObject* gunObject = Find("Gun");
    auto* gun = gunObject->GetComponent<Animation>();
    gunObject->transform()->localPosition = {4, 5, 6};
    gun->Play("Fire");
    rt.Tick(0.25f);
    rt.Tick(0.25f);
    gunObject->transform()->localPosition.y = 9;  // moved by game code meanwhile
    rt.Tick(0.25f);
    // Fire animates rotation alone, so x and z keep their values and y keeps the 9 written between
    // ticks; putting back the starting position would restore 5.
    EXPECT_EQ(gunObject->transform()->localPosition, Vector3(4, 9, 6));
}

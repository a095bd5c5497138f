// The 3-D showcase scene loads from content and plays: the figure waves, the box lands on the
// floor, the confetti flies, the chart lines have ribbons and the crosshair is drawn.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/effects/EffectsModule.h"
#include "engine/effects/LineRenderer.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GuiModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/Content.h"
#include "tests/ModuleSetup.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered = RegisterBeforeTests([] {
    // Plays a scene from the content folder in a Runtime for one simulated second and checks that
    // its animation, physics, particles, lines and GUI each left a visible result. The modules
    // must be registered before the scene is loaded, because it uses components from all three.
    // Content roots and screen size are also set first, and what is checked afterwards is the
    // state after 60 ticks.
    Engine::RegisterEffectsModule();
    Engine::RegisterGuiModule();
    Engine::RegisterPhysicsModule();
});

using namespace Engine;

TEST(Showcase3D, LoadsAndPlaysHeadless) {
    Content::SetRoots({std::string(OH_SOURCE_DIR) + "/content"});
    // The crosshair's rectangle at the end follows from this size: a 72 pixel square centred on
    // 720 by 1280 starts at (720 - 72) / 2 = 324 and (1280 - 72) / 2 = 604.
    Screen::Set(720, 1280, 96);
    Runtime rt;
    Content::Install(rt);
    rt.LoadScene("Showcase3D", LoadSceneMode::Single);
    rt.Tick(1 / 60.0f);
    Scene* scene = rt.ActiveScene();
    ASSERT_NE(scene, nullptr);

    Transform* shoulder = scene->Find("Person/RightShoulder")->transform();
    const float armAtStart = shoulder->localEulerAngles().z;
    // Together with the first tick this makes one second, the time on which the arm, box and
    // confetti checks rely.
    for (int i = 0; i < 59; ++i) rt.Tick(1 / 60.0f);

    EXPECT_GT(std::abs(shoulder->localEulerAngles().z - armAtStart), 5) << "the arm waves";

    GameObject* box = scene->Find("Falling Box");
    EXPECT_LT(box->transform()->position().y, 0.6f) << "the box came down";
    EXPECT_GT(box->transform()->position().y, 0.2f) << "and rests on the floor";
    EXPECT_LT(glm::length(box->GetComponent<Rigidbody>()->velocity()), 1.0f);

    int confetti = 0;
    for (ParticleSystem* ps : scene->Find("Confetti")->GetComponentsInChildren<ParticleSystem>()) {
        confetti += ps->particleCount();
        EXPECT_FALSE(ps->mesh()->vertices.empty());
    }
    // The sum runs over all systems below the object and must be exactly 130, so a single early
    // death would fail it.
    EXPECT_EQ(confetti, 5 * 26) << "every piece of the burst is still in the air after a second";

    for (const char* name : {"Chart Axes", "Chart Line"})
        EXPECT_FALSE(scene->Find(name)->GetComponent<LineRenderer>()->mesh()->triangles.empty()) << name;

    auto draws = GUI::FrameDraws(rt);
    ASSERT_EQ(draws.size(), 1u) << "the crosshair";
    EXPECT_EQ(draws[0].screenRect, (Rect{324, 604, 72, 72}));
}

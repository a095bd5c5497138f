// The won screen's confetti: placed in front of whatever camera the level shows, and played once
// per win; a loss plays nothing.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "game/core/EventBus.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/screens/ProgressionScreensModule.h"
#include "game/progression/screens/WinCelebration.h"
#include "tests/ModuleSetup.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered =
    RegisterBeforeTests([] { RegisterProgressionScreensModule(); });

using namespace Engine;

namespace {
// Sets up a core scene with the event bus, a tagged camera, a confetti system that is not playing
// and the celebration that refers to it. The tick at the end gives the components a first frame
// before a test sends its message.
struct Celebration : ::testing::Test {
    Celebration() {
        Scene& s = rt.CreateScene("Core");
        GameObject::Create("EventBus", &s)->AddComponent<EventBus>();
        GameObject* cameraObject = GameObject::Create("Main Camera", &s);
        cameraObject->SetTag("MainCamera");
        cameraObject->transform()->localPosition = {0, 10, 8};
        // The camera is moved and tilted, so its forward and up differ from the world axes. A
        // placement along world axes would fail the checks on the offset.
        cameraObject->transform()->SetLocalEulerAngles({-52, 0, 0});
        camera = cameraObject->AddComponent<Camera>();
        GameObject* confetti = GameObject::Create("Confetti", &s);
        // Kept inactive while its fields are set, so that the system wakes with playOnAwake
        // already false and does not start by itself.
        confetti->SetActive(false);
        system = confetti->AddComponent<ParticleSystem>();
        system->playOnAwake = false;
        // With no steady emission, the burst of 12 at time 0 is the sole source of particles,
        // which lets the win test expect an exact count.
        system->rateOverTime = 0;
        system->bursts = {ParticleBurst{0, 12}};
        confetti->SetActive(true);
        celebration = GameObject::Create("Celebration", &s)->AddComponent<WinCelebration>();
        celebration->confetti = confetti;
        rt.Tick(1.0f / 60);
    }
    Runtime rt;
    Camera* camera = nullptr;
    ParticleSystem* system = nullptr;
    WinCelebration* celebration = nullptr;
};
}  // namespace

TEST_F(Celebration, AWinBurstsTheConfettiInFrontOfTheCamera) {
    EXPECT_FALSE(system->isPlaying());
    EventBus::Send(std::make_shared<LevelComplete>("WhackASlacker", 0, 0, 0));
    rt.Tick(1.0f / 60);
    EXPECT_TRUE(system->isPlaying());
    EXPECT_EQ(system->particleCount(), 12);
    Transform* view = camera->transform();
    Vector3 offset = system->transform()->position() - view->position();
    // Projecting the offset on the camera's axes splits it up: the part along forward is the
    // distance ahead, and the part along up is negative because the confetti sits below the line
    // of sight by the drop.
    EXPECT_NEAR(glm::dot(offset, view->forward()), celebration->distance, 1e-3);
    EXPECT_NEAR(glm::dot(offset, view->up()), -celebration->drop, 1e-3);
}

TEST_F(Celebration, ALossPlaysNothing) {
    EventBus::Send(std::make_shared<LevelFailed>("WhackASlacker", 0, 0, 0));
    rt.Tick(1.0f / 60);
    // Both are checked, since a system that had started and already stopped could still have
    // particles in the air.
    EXPECT_FALSE(system->isPlaying());
    EXPECT_EQ(system->particleCount(), 0);
}

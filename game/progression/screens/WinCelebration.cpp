/*
 * Replays a shared confetti object in front of the current main camera whenever a level is
 * completed. The handler set up on waking calls Celebrate, which places the object, activates it
 * and then restarts its particle systems. Without a main camera the confetti plays where it
 * stands.
 */
#include "game/progression/screens/WinCelebration.h"

#include "engine/core/Transform.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "game/progression/LevelMessages.h"

void WinCelebration::Describe(Engine::Fields<WinCelebration>& f) {
    f("confetti", &WinCelebration::confetti)("distance", &WinCelebration::distance)("drop",
                                                                                    &WinCelebration::drop);
}

void WinCelebration::Awake() {
    Subscribe<LevelComplete>([this](LevelComplete&) { Celebrate(); });
}

void WinCelebration::Celebrate() {
    Engine::GameObject* root = confetti.get();
    if (!root) return;
    if (Engine::Camera* camera = Engine::Camera::main()) {
        Engine::Transform* view = camera->transform();
        Engine::Transform* t = root->transform();
        // With the defaults this is 6 units ahead of the camera and 2 below its line of sight.
        t->SetPosition(view->position() + view->forward() * distance - view->up() * drop);
        // The emitters' cones open along their up axis: point it at the camera's up.
        t->SetRotation(Engine::Quaternion(Engine::Vector3(0, 1, 0), view->up()));
    }
    root->SetActive(true);
    for (auto* system : root->GetComponentsInChildren<Engine::ParticleSystem>(true)) {
        // Clearing first drops particles left from an earlier burst, so each win starts afresh.
        system->Clear();
        system->Play();
    }
}

// WinCelebration: a burst of confetti when a level is won. The confetti lives in the core scene,
// so every level gets it; when LevelComplete arrives it is moved in front of whatever camera the
// level shows and each of its particle systems plays once.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "game/core/BusSubscriber.h"

class WinCelebration : public BusSubscriber {
  public:
    Engine::Ref<Engine::GameObject> confetti;  // its particle systems (children included) burst together
    float distance = 6.0f;                     // in front of the main camera
    float drop = 2.0f;                         // below the view's centre, so the burst rises into view

    static void Describe(Engine::Fields<WinCelebration>& f);

    void Awake() override;
    // Places the confetti in front of the main camera and plays it.
    void Celebrate();
};

// SlingshotShotView: the shot itself, simulated. When the model has decided the outcome, the
// paper ball leaves the slingshot's pouch on a throw timed to meet the window's wall after
// `flightTime` seconds, at the place on the wall that the marker stood for (mapped like the
// window: bar position p meets the wall at windowMax + (windowMin - windowMax) * p). From then
// on physics has it: through the opening into the room behind (knocking over whatever stands
// there) or against the wall, off which it bounces.
//
// The outcome is the model's; the throw only shows it. A marker on the very edge of the window
// wins, so an aim that would clip a side wall is moved inwards by `clearance` (the ball's radius
// and a little), and a lost aim that would slip through the opening is moved onto the wall.
#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/Fields.h"
#include "game/core/View.h"
#include "game/minigames/slingshot/SlingshotGame.h"
#include "game/minigames/slingshot/SlingshotWindowView.h"
#include "libs/Orv.CustomYields/Wait.h"
#include "game/timing/EngineTasks.h"

class SlingshotShotView : public View<SlingshotGame> {
  public:
    // The ball in flight: an inactive object with a Rigidbody, woken at the shot.
    Engine::Ref<Engine::Rigidbody> projectile;
    // The ball resting in the pouch until the shot; hidden as the flying one takes its place.
    Engine::Ref<Engine::Transform> pouch;
    // The scene window, whose ends and side walls give the wall's opening.
    Engine::Ref<SlingshotWindowView> windowView;
    // Seconds from the pouch to the wall; greater than 0.
    float flightTime = 0.55f;
    // World units kept between the aim and the edges of the opening; 0 or more.
    float clearance = 0.2f;
    // Plays when a lost shot meets the wall (flightTime after the throw); none is silent.
    Engine::Ref<Engine::AudioSource> hitSound;

    static void Describe(Engine::Fields<SlingshotShotView>& f);

    bool Launched() const { return launched_; }
    // Where the ball was sent to meet the wall.
    Engine::Vector3 AimPoint() const { return aim_; }
    // The point on the wall the ball is sent to for a shot released at `swingPosition` with
    // the outcome `outcome`.
    Engine::Vector3 AimFor(float swingPosition, SlingshotGame::Outcomes outcome) const;

    void Sync(SlingshotGame* game) override;
    void Awake() override;

  private:
    void Launch(const SlingshotGame& game);

    bool launched_ = false;
    Engine::Vector3 aim_{0, 0, 0};
    Orv::Tasks::Task<> hitTask{this, [this] { return Orv::CustomYields::Wait(flightTime); },
                               Orv::Tasks::Task<>::Ignore,
                               [this] {
                                   if (hitSound) hitSound->Play();
                               }};
};

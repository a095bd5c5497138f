/*
 * Throws the ball at the wall once the model has an outcome, so that the flight agrees with that
 * outcome. Sync starts Launch a single time; Launch asks AimFor for a target, swaps the resting
 * ball for the simulated one and gives it a velocity. Awake checks the references that AimFor and
 * Launch use without testing them again.
 */
#include "game/minigames/slingshot/SlingshotShotView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "game/core/AuthoringError.h"

void SlingshotShotView::Describe(Engine::Fields<SlingshotShotView>& f) {
    f("projectile", &SlingshotShotView::projectile)("pouch", &SlingshotShotView::pouch)(
        "windowView", &SlingshotShotView::windowView)("flightTime", &SlingshotShotView::flightTime)(
        "clearance", &SlingshotShotView::clearance)("hitSound", &SlingshotShotView::hitSound);
}

void SlingshotShotView::Awake() {
    // The negated comparison also rejects NaN; Launch divides by this value.
    if (!(flightTime > 0) || !std::isfinite(flightTime))
        ThrowAuthoringError(*this, "SlingshotShotView.flightTime",
                            "must be a number of seconds greater than 0");
    if (!(clearance >= 0)) ThrowAuthoringError(*this, "SlingshotShotView.clearance", "must be 0 or more");
    if (!projectile)
        ThrowAuthoringError(*this, "SlingshotShotView.projectile", "must reference the ball's Rigidbody");
    if (!pouch) ThrowAuthoringError(*this, "SlingshotShotView.pouch", "must reference the ball in the pouch");
    if (!windowView || !windowView->windowMin || !windowView->windowMax || !windowView->windowPos ||
        !windowView->wallLeft || !windowView->wallRight)
        ThrowAuthoringError(
            *this, "SlingshotShotView.windowView",
            "must reference a SlingshotWindowView with both ends, its place and both side walls");
    AutoBind();
}

void SlingshotShotView::Sync(SlingshotGame* game) {
    // The model can report further changes after the outcome, and launched_ keeps them from
    // throwing the ball again.
    if (!game || launched_ || game->Outcome() == SlingshotGame::Outcomes::Undecided) return;
    Launch(*game);
}

// Reads the side walls and windowPos as they stand in the scene, so the window view must have
// placed them before the shot.
Engine::Vector3 SlingshotShotView::AimFor(float swingPosition, SlingshotGame::Outcomes outcome) const {
    const SlingshotWindowView& w = *windowView;
    const Engine::Vector3 from = w.windowMax->position(), to = w.windowMin->position();
    const float length = glm::length(to - from);
    // With both ends at one point there is no direction to normalise, and dividing would give NaN.
    if (!(length > 0)) return from;
    const Engine::Vector3 axis = (to - from) / length;
    // Along the wall, in world units from windowMax; the opening lies between the side walls.
    auto along = [&](const Engine::Vector3& p) { return glm::dot(p - from, axis); };
    const float a = along(w.wallLeft->position()), b = along(w.wallRight->position());
    // Measured from windowMax, either wall may come first, so the two are sorted.
    const float lo = std::min(a, b), hi = std::max(a, b);
    float s = std::clamp(swingPosition, 0.0f, 1.0f) * length;
    if (outcome == SlingshotGame::Outcomes::Won) {
        // With the opening from 3 to 7 and clearance 0.2, a win at 3 is aimed at 3.2. An opening
        // no wider than twice the clearance has no such range, and std::clamp needs ordered
        // bounds, so its middle is used.
        s = hi - lo > 2 * clearance ? std::clamp(s, lo + clearance, hi - clearance) : (lo + hi) / 2;
    } else if (s > lo - clearance && s < hi + clearance) {
        // With the same opening, a loss at 2.9 is nearer the low edge and moves out to 2.8; a tie
        // goes to the high side.
        s = s - lo < hi - s ? lo - clearance : hi + clearance;
    }
    Engine::Vector3 point = from + axis * s;
    point.y = w.windowPos->position().y;
    return point;
}

void SlingshotShotView::Launch(const SlingshotGame& game) {
    launched_ = true;
    aim_ = AimFor(game.SwingPosition(), game.Outcome());
    const Engine::Vector3 start = pouch->position();
    pouch->gameObject()->SetActive(false);

    Engine::Rigidbody& ball = *projectile;
    ball.transform()->SetPosition(start);
    ball.isKinematic = false;
    ball.gameObject()->SetActive(true);
    // The throw that reaches the aim after flightTime under gravity.
    const float t = flightTime;
    // Solves aim = start + v*t + g*t*t/2 for v. For t = 0.5, gravity -10 and an aim level with the
    // start, the upward speed is 2.5.
    ball.SetVelocity((aim_ - start) / t - Engine::Physics::gravity() * (0.5f * t));
    // A won shot goes through the opening, so only a lost one gets the timed impact sound.
    if (game.Outcome() == SlingshotGame::Outcomes::Lost) hitTask.Run();
}

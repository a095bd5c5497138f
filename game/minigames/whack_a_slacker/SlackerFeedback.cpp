/*
 * Reads the sleep amount once per LateUpdate and finds out what happened by comparing it with the
 * amount of the frame before: a fall to 0 is a wake, a climb past warnAt starts the build-up.
 * Woken only resets the bounce age; the rest of the same LateUpdate advances and draws the bounce.
 * The end of the level sets ended_, which silences the build-up but leaves the wake effects
 * working.
 */
#include "game/minigames/whack_a_slacker/SlackerFeedback.h"

#include <cmath>

#include "engine/audio/AudioOutput.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/minigames/whack_a_slacker/SlackerView.h"
#include "game/progression/LevelMessages.h"

namespace {
constexpr float kPi = 3.14159265f;
}

void SlackerFeedback::Describe(Engine::Fields<SlackerFeedback>& f) {
    f("worker", &SlackerFeedback::worker)("lamp", &SlackerFeedback::lamp)("puff", &SlackerFeedback::puff);
    f("wakeSound", &SlackerFeedback::wakeSound)("dozeSound", &SlackerFeedback::dozeSound)(
        "volume", &SlackerFeedback::volume);
    f("warnAt", &SlackerFeedback::warnAt)("bounceSeconds", &SlackerFeedback::bounceSeconds)(
        "bounceStretch", &SlackerFeedback::bounceStretch)("swayDegrees", &SlackerFeedback::swayDegrees)(
        "blinkPerSecond", &SlackerFeedback::blinkPerSecond)("blinkColor", &SlackerFeedback::blinkColor);
}

void SlackerFeedback::Awake() {
    view_ = GetComponent<SlackerView>();
    if (lamp) lampScale_ = lamp->transform()->localScale;
    Subscribe<LevelComplete>([this](LevelComplete&) { ended_ = true; });
    Subscribe<LevelFailed>([this](LevelFailed&) { ended_ = true; });
}

void SlackerFeedback::LateUpdate() {
    // Until the view has been bound to a worker there is no target, and the frame is skipped with
    // clock and previous amount untouched.
    Slacker* slacker = view_ ? view_->Target() : nullptr;
    if (!slacker) return;
    const float amount = slacker->SleepAmount();
    const float dt = Engine::Time::deltaTime();
    clock_ += dt;
    // A tap answers at once, also after the level has ended (a tap still wakes then).
    if (previous_ > 0 && amount == 0) Woken();
    // Sounds on the crossing only: with warnAt 0.6, going from 0.59 to 0.61 plays the cue, and the
    // amount must fall below 0.6 before it can play again.
    if (!ended_ && previous_ < warnAt && amount >= warnAt && amount < 1 && dozeSound)
        Engine::AudioOutput::Current().PlayOneShot(*dozeSound, volume);
    // Has to follow both comparisons above, which need the amount of the last frame.
    previous_ = amount;

    warning_ = !ended_ && amount >= warnAt && amount < 1;
    const float urgency = warning_ ? Engine::InverseLerp(warnAt, 1.0f, amount) : 0.0f;
    if (Engine::Transform* t = worker.get()) {
        float stretch = 0;
        if (bounceAge_ >= 0) {
            bounceAge_ += dt;
            // The lower limit of 0.01 keeps a bounceSeconds of 0 from dividing by zero.
            float u = bounceAge_ / std::max(0.01f, bounceSeconds);
            if (u >= 1)
                bounceAge_ = -1;
            else
                stretch = bounceStretch * std::sin(kPi * u) * (1 - u);
        }
        // Widths shrink by half of what the height gains. Half-way through a bounce with
        // bounceStretch 0.22 the stretch is 0.11, giving a height of 1.11 and widths of 0.945.
        t->localScale = {1 - 0.5f * stretch, 1 + stretch, 1 - 0.5f * stretch};
        // The swing starts at 35 % of swayDegrees and grows to the full angle. With warnAt 0.6, an
        // amount of 0.8 is an urgency of 0.5, so 8 degrees become 5.4.
        float sway =
            warning_ ? swayDegrees * (0.35f + 0.65f * urgency) * std::sin(2 * kPi * 2.5f * clock_) : 0.0f;
        t->SetLocalEulerAngles({0, 0, sway});
    }
    if (Engine::Renderer* light = lamp.get()) {
        // After the animation has coloured the lamp red: flash it on the blink's bright half.
        bool bright = warning_ && std::fmod(clock_ * blinkPerSecond * (1 + urgency), 1.0f) < 0.5f;
        if (bright) light->material()->SetColor("_Color0", blinkColor);
        // Scales from the size stored in Awake, so repeated flashes do not add up.
        light->transform()->localScale = lampScale_ * (bright ? 1.35f : 1.0f);
    }
}

void SlackerFeedback::Woken() {
    bounceAge_ = 0;
    if (Engine::ParticleSystem* p = puff.get()) {
        // Clearing first removes what is left of an earlier puff when two wakes follow closely.
        p->Clear();
        p->Play();
    }
    if (wakeSound) Engine::AudioOutput::Current().PlayOneShot(*wakeSound, volume);
}

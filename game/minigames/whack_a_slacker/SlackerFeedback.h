// SlackerFeedback: how a cubicle answers the player, beside the SlackerView it sits with. A worker
// woken by a tap bounces (a quick stretch and settle), a puff of air bursts from the desk and the
// wake sound plays, all in the frame of the tap. In the last part of the sleep time (from warnAt)
// the build-up shows: the worker sways more and more and the warning lamp blinks faster, and the
// doze cue sounds once. When the level ends everything settles where it is.
#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/reflect/Fields.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/BusSubscriber.h"

class SlackerView;

class SlackerFeedback : public BusSubscriber {
  public:
    // The worker's root: bounced and swayed (its animator moves only the parts below it).
    Engine::Ref<Engine::Transform> worker;
    // The warning lamp: blinks in the build-up.
    Engine::Ref<Engine::Renderer> lamp;
    // Bursts once per wake.
    Engine::Ref<Engine::ParticleSystem> puff;
    std::shared_ptr<Engine::AudioClip> wakeSound;
    std::shared_ptr<Engine::AudioClip> dozeSound;
    float volume = 1;
    // The sleep amount at which the build-up starts (0 to 1).
    float warnAt = 0.6f;
    float bounceSeconds = 0.3f;
    float bounceStretch = 0.22f;  // extra height at the top of the bounce
    float swayDegrees = 8;        // at full sleep
    float blinkPerSecond = 4;     // at warnAt; twice as fast at full sleep
    Engine::Color blinkColor = Engine::Color::FromHex("#FFF4D6");

    static void Describe(Engine::Fields<SlackerFeedback>& f);

    // Whether the build-up shows now.
    bool Warning() const { return warning_; }

    void Awake() override;
    void LateUpdate() override;

  private:
    void Woken();

    Engine::Ref<SlackerView> view_;
    float previous_ = 0;
    float bounceAge_ = -1;  // seconds since the wake; below 0 when not bouncing
    float clock_ = 0;
    bool warning_ = false;
    bool ended_ = false;
    Engine::Vector3 lampScale_{1, 1, 1};
};

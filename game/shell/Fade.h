// Fade: the full-screen overlay that fades to black and back around a scene change. Fading to
// black makes the overlay catch pointer input, so nothing behind it can be pressed again while it
// darkens; fading back makes it let input through at once. Each fade takes `fadeDuration` seconds
// of scaled time whatever the overlay's alpha is when it starts, and then calls its completion
// action. The object must also carry the overlay Image. A fade to black plays `sound` (a soft
// whoosh), when one is set.
#pragma once

#include <functional>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Image.h"

class Fade : public Engine::Component {
  public:
    // Seconds one fade takes; greater than 0.
    float fadeDuration = 1.0f;
    // Played as a fade to black starts; none when unset.
    std::shared_ptr<Engine::AudioClip> sound;

    static void Describe(Engine::Fields<Fade>& f);

    // The overlay on this object, found at creation.
    Engine::UI::Image* image() const { return image_.get(); }

    // Start a fade routine on this component; `onFinished` (may be empty) runs once at its end.
    void FadeToBlack(std::function<void()> onFinished);
    void FadeFromBlack(std::function<void()> onFinished);

    void Awake() override;

  private:
    Engine::Routine FadeRoutine(float duration, float targetAlpha, bool catchInput,
                                std::function<void()> onFinished);

    Engine::Ref<Engine::UI::Image> image_;
};

/*
 * Moves one image's alpha to a target with a coroutine that both fade directions share; they
 * differ in target alpha, input catching and sound. Awake has to find the image first: the
 * coroutine reaches it through image_ and, when that reference is empty, ends at once without
 * calling the completion action.
 */
#include "game/shell/Fade.h"

#include <memory>
#include <utility>

#include "engine/audio/AudioOutput.h"
#include "engine/core/Errors.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/routines/RoutineMemory.h"
#include "libs/Orv.CustomYields/Lerp.h"

void Fade::Describe(Engine::Fields<Fade>& f) {
    f("fadeDuration", &Fade::fadeDuration)("sound", &Fade::sound);
}

void Fade::Awake() {
    Engine::UI::Image* image = GetComponent<Engine::UI::Image>();
    if (!image) throw Engine::MissingObjectError(ToString() + " needs an Image on its object");
    image_ = image;
    // Until the first fade the overlay lets presses through, so it cannot block the interface.
    image->raycastTarget = false;
}

void Fade::FadeToBlack(std::function<void()> onFinished) {
    if (sound) Engine::AudioOutput::Current().PlayOneShot(*sound);
    StartRoutine(Engine::Share(FadeRoutine(fadeDuration, 1, true, std::move(onFinished))));
}

void Fade::FadeFromBlack(std::function<void()> onFinished) {
    StartRoutine(Engine::Share(FadeRoutine(fadeDuration, 0, false, std::move(onFinished))));
}

Engine::Routine Fade::FadeRoutine(float duration, float targetAlpha, bool catchInput,
                                  std::function<void()> onFinished) {
    Engine::UI::Image* image = image_.get();
    if (!image) co_return;
    image->raycastTarget = catchInput;
    // Both ends share the image's own colour and differ in alpha alone, so (0, 0, 0, 0) faded to
    // black ends at (0, 0, 0, 1).
    Engine::Color start = image->color;
    Engine::Color target = start;
    target.a = targetAlpha;
    // Always the whole duration, also from an overlay that already has the target alpha.
    co_yield Engine::MakeRoutineShared<Orv::CustomYields::Lerp>(duration, start, target,
                                                                [this](Engine::Color c) {
                                                                    // image_ is tested on each step, as the image may go
                                                                    // away mid-fade.
                                                                    if (image_) image_->color = c;
                                                                });
    if (onFinished) onFinished();
}

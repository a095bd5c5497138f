#include "game/shell/ReturnFade.h"

#include "engine/core/Errors.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/shell/Fade.h"

namespace {
// Kept by the runtime across the core scene's reload.
struct ReturnNote {
    bool fadeInPending = false;
};
}  // namespace

void ReturnFade::Play(std::function<void()> then) {
    auto* fade = GetComponent<Fade>();
    if (!fade) throw Engine::MissingObjectError(ToString() + " needs a Fade on its object");
    fade->FadeToBlack([then = std::move(then)] {
        Engine::Runtime::Current().Service<ReturnNote>().fadeInPending = true;
        if (then) then();
    });
}

void ReturnFade::Awake() {
    auto& note = Engine::Runtime::Current().Service<ReturnNote>();
    fadeIn_ = note.fadeInPending;
    note.fadeInPending = false;
    // Black from the first frame, so the menu never flashes up before the fade in.
    if (auto* fade = GetComponent<Fade>(); fadeIn_ && fade && fade->image()) fade->image()->color.a = 1;
}

void ReturnFade::Start() {
    if (!fadeIn_) return;
    if (auto* fade = GetComponent<Fade>()) fade->FadeFromBlack(nullptr);
}

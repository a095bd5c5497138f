/*
 * Puts a hint on the label, remembers the frame it appeared in, and polls each update for the
 * press that clears it.
 */
#include "game/progression/screens/OnboardingTextView.h"

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/progression/screens/Unescape.h"

void OnboardingTextView::Describe(Engine::Fields<OnboardingTextView>& f) {
    f("text", &OnboardingTextView::text);
}

void OnboardingTextView::SetText(const std::string& value) {
    std::string unescaped = Unescape(value);
    if (text) text->SetText(std::move(unescaped));
    showing_ = true;
    shownFrame_ = Engine::Runtime::Current().FrameCount();
}

void OnboardingTextView::Hide() {
    if (text) text->SetText("");
    showing_ = false;
}

void OnboardingTextView::Update() {
    // A hint set in frame 10 ignores presses until frame 11.
    if (showing_ && Engine::Runtime::Current().FrameCount() > shownFrame_ &&
        Engine::Input::GetMouseButtonDown(0))
        Hide();
}

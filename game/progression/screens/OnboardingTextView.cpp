#include "game/progression/screens/OnboardingTextView.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/progression/screens/Unescape.h"

OH_REGISTER_COMPONENT(OnboardingTextView);

void OnboardingTextView::Describe(Engine::Fields<OnboardingTextView>& f) {
    f("text", &OnboardingTextView::text);
}

void OnboardingTextView::SetText(const std::string& value) {
    std::string unescaped = Unescape(value);
    if (text) text->SetText(std::move(unescaped));
}

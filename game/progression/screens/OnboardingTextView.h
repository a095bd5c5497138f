// OnboardingTextView: the hint shown at the start of a level. LevelTexts picks the hint; authored
// texts may hold backslash sequences such as \n (see Unescape).
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/ui/Text.h"

class OnboardingTextView : public Engine::Component {
  public:
    Engine::Ref<Engine::UI::Text> text;

    static void Describe(Engine::Fields<OnboardingTextView>& f);

    // Unescapes `value` and puts it on the label; a bad escape is a FormatError and the label
    // keeps what it showed.
    void SetText(const std::string& value);
};

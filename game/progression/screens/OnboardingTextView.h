// OnboardingTextView: the hint shown at the start of a level. LevelTexts picks the hint; authored
// texts may hold backslash sequences such as \n (see Unescape). The hint goes away at the
// player's first action after it appeared (a press anywhere), since by then it has been read.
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
    // Clears the label.
    void Hide();
    // Whether a hint is on the label and waiting for the first action.
    bool Showing() const { return showing_; }

    void Update() override;

  private:
    bool showing_ = false;
    // The press that started the level (the work button) must not hide the hint it brought.
    long shownFrame_ = -1;
};

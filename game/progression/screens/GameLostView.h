// GameLostView: the lost screen, shown when the level is lost (LevelFailed) with a random text
// from LevelTexts, and a continue button that restarts the game loop from the core scene. A
// minigame that knows why the level was lost puts its reason here after calling Lose, by which
// time the screen is shown.
#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/BusSubscriber.h"
#include "game/core/View.h"

class GameLostView : public View<> {
  public:
    Engine::Ref<Engine::UI::Button> buttonContinue;
    Engine::Ref<Engine::UI::Text> text;

    static void Describe(Engine::Fields<GameLostView>& f);

    // Unescapes `value` and puts it on the label; a bad escape is a FormatError and the label
    // keeps what it showed.
    void SetText(const std::string& value);
    // Restarts the game loop (LevelSystem::Reload) after the scenes' ScreenTransition, if any.
    void OnContinueClick();

    void Awake() override;
    void OnDestroy() override;

  private:
    BusSubscriptions subscriptions_;
    bool continuing_ = false;
};

// MuteSwitch: the main menu's sound switch. A press turns the game's sound off or back on at once
// and remembers the choice (SoundSettings); the button's icon shows the current choice.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

class MuteSwitch : public Engine::Component {
  public:
    Engine::Ref<Engine::UI::Button> button;
    // Shows soundOn or soundOff.
    Engine::Ref<Engine::UI::Image> icon;
    std::shared_ptr<Engine::Sprite> soundOn;
    std::shared_ptr<Engine::Sprite> soundOff;

    static void Describe(Engine::Fields<MuteSwitch>& f);

    // Flips the choice, applies it and saves it.
    void Toggle();
    bool Muted() const;

    void Start() override;

  private:
    void ShowChoice();
};

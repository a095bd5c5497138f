// AutoPlay: a stand-in player for placeholder scenes. After `afterFrames` frames it does one thing
// the real player would cause: start work from the main menu, or win or lose the level. With it the
// whole loop runs headless, frame-exact, before (and beside) the real menu and minigames.
#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/Fields.h"

class AutoPlay : public Engine::Component {
  public:
    enum class Action { StartWork, Win, Lose };

    Action action = Action::StartWork;
    int afterFrames = 60;

    static void Describe(Engine::Fields<AutoPlay>& f);

    void Update() override;

  private:
    int frames_ = 0;
    bool done_ = false;
};

OH_ENUM_NAMES(AutoPlay::Action, {"StartWork", AutoPlay::Action::StartWork}, {"Win", AutoPlay::Action::Win},
              {"Lose", AutoPlay::Action::Lose});

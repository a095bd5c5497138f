// ReturnFade: the way back from a level, as smooth as the way in. On the Fade's object it is the
// ScreenTransition the won and lost screens play: the screen fades to black, the game loop
// restarts, and the fresh core scene fades in from black (the restart leaves a note in the
// runtime, since the core scene itself is rebuilt). The first start of the game does not fade.
#pragma once

#include <functional>

#include "game/progression/screens/ScreenTransition.h"

class ReturnFade : public ScreenTransition {
  public:
    void Play(std::function<void()> then) override;

    void Awake() override;
    void Start() override;

  private:
    bool fadeIn_ = false;
};

// ScreenTransition: what the won and lost screens play before their continue button restarts the
// game loop, so that leaving a level is as smooth as entering it (the shell's fade to black). The
// screens use the first active one; without one the loop restarts at once.
#pragma once

#include <functional>

#include "engine/core/Component.h"

class ScreenTransition : public Engine::Component {
  public:
    // Plays the transition and calls `then` once at its end.
    virtual void Play(std::function<void()> then) = 0;

    // Runs `then` after the first active transition, or at once when there is none.
    static void Run(std::function<void()> then);
};

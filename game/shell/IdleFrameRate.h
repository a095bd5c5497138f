// IdleFrameRate: lowers the frame rate while a screen that only plays idle loops (the main menu's
// character at the desk) is left alone, to spare the battery and the fan, and raises it again in the
// frame the player does anything (a press, a pointer move, a key, a wheel turn, a window event).
//
// The screen is idle after `idleAfter` seconds of unscaled time without input in which nothing was
// busy (IdleTimer). Busy means: another scene loaded besides this component's own and the one it
// sits on (the core scene; a level is a third), a routine running anywhere (a fade, a tween, the
// start of work), or one of `busyWhileActive` active (an open shop panel). While idle it requests
// `idleFrameRate` frames per second (Time::RequestFrameRate); otherwise, and once it is disabled or
// its scene is unloaded, it requests none, and frames come at the display's rate.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "game/shell/IdleTimer.h"

class IdleFrameRate : public Engine::Component {
  public:
    // Frames per second while idle; at least 1.
    int idleFrameRate = 30;
    // Seconds without input (and with nothing busy) before the screen is idle; 0 or more.
    float idleAfter = 5;
    // Objects that keep the screen at full rate while they are active in the hierarchy.
    std::vector<Engine::Ref<Engine::GameObject>> busyWhileActive;

    static void Describe(Engine::Fields<IdleFrameRate>& f);

    // Whether the last frame counted as idle (and asked for idleFrameRate).
    bool IsIdle() const { return idle_; }

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

  private:
    bool Busy() const;
    void SetIdle(bool idle);

    std::optional<IdleTimer> timer_;
    bool idle_ = false;
};

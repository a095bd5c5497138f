// SlingshotView: the slingshot's and the character's animations, and the delayed report. The
// slingshot's "Blend" follows the swing; once the shot is decided both animators get "Win" or
// "Lose", and after `winLoseDelay` seconds of scaled time the model reports the outcome to the
// level flow, so the animation is seen before the won or lost screen covers it. A later change
// of a decided model starts the wait again; only the last wait reports.
#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "game/core/View.h"
#include "game/minigames/slingshot/SlingshotGame.h"
#include "libs/Orv.CustomYields/Wait.h"
#include "game/timing/EngineTasks.h"

class SlingshotView : public View<SlingshotGame> {
  public:
    static constexpr int aimHash = Engine::Animator::StringToHash("Blend");
    static constexpr int winHash = Engine::Animator::StringToHash("Win");
    static constexpr int loseHash = Engine::Animator::StringToHash("Lose");

    Engine::Ref<Engine::Animator> slingAnimator;
    Engine::Ref<Engine::Animator> charAnimator;
    // Seconds between the shot and the report to the level flow; 0 or less reports at once.
    float winLoseDelay = 1.5f;

    static void Describe(Engine::Fields<SlingshotView>& f);

    bool IsWaiting() const { return waitTask.IsRunning(); }

    void Sync(SlingshotGame* game) override;
    void Awake() override;

  private:
    void OnWaitFinished();

    Orv::Tasks::Task<> waitTask{this, [this] { return Orv::CustomYields::Wait(winLoseDelay); },
                                Orv::Tasks::Task<>::Restart, [this] { OnWaitFinished(); }};
};

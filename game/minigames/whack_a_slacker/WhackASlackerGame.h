// WhackASlackerGame: the model of the whack-a-slacker level. Six workers doze off one after
// another; the level is lost the moment one falls fully asleep and won when the level's time runs
// out first.
//
// The level's length is the time of the last key of `difficultyCurve`; at every frame of the timer
// the curve's value at the elapsed time is compared with the number of workers sent to sleep so
// far, and while it is not below that number one more is sent, at most one per frame. Who goes
// next is drawn from GlobalRandom, reseeded with the level's variation at LevelLoaded, so a stage
// always plays the same.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/routines/Routine.h"
#include "game/core/BusSubscriber.h"
#include "game/minigames/whack_a_slacker/Slacker.h"
#include "game/timing/EngineTasks.h"

class LevelLoaded;

class WhackASlackerGame : public BusSubscriber {
  public:
    // What OnTimerChanged hands its handlers: the fraction of the level's time that has passed.
    using TimerDelegate = std::function<void(float timerRatio)>;

    static constexpr std::int32_t numSlackers = 6;

    // Seconds a worker takes from falling asleep to fully asleep; greater than 0.
    float sleepTime = 5;
    // Elapsed seconds to the number of workers that should have been sent to sleep (see above);
    // at least one key, the last one at a positive time.
    Engine::AnimationCurve difficultyCurve;

    static void Describe(Engine::Fields<WhackASlackerGame>& f);

    // Raised at every step of the timer, with exactly 1 at the last step.
    Engine::Event<float> OnTimerChanged;

    std::int32_t NumSlackers() const { return static_cast<std::int32_t>(slackers.size()); }
    // The worker at `index`; null outside 0 to NumSlackers() - 1.
    Slacker* GetSlacker(std::int32_t index) const;
    // The last ratio raised by OnTimerChanged (0 before the timer has run).
    float TimerRatio() const { return timerRatio_; }

    void Awake() override;

  private:
    void StartGame(const LevelLoaded& message);
    Engine::Routine SleepTask();
    void OnTimerStep(float elapsed, float duration);
    void PutRandomToSleep();
    void Lose();

    std::array<Engine::Ref<Slacker>, numSlackers> slackers;
    std::array<Engine::EventToken, numSlackers> loseTokens_{};
    // Workers asked for so far by the curve in the running timer, whether or not one was found.
    std::int32_t counter_ = 0;
    float timerRatio_ = 0;
    Orv::Tasks::Task<> sleepTask{this, [this] { return SleepTask(); }, Orv::Tasks::Task<>::Ignore};
};

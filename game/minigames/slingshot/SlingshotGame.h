// SlingshotGame: the model of the slingshot level, a one-shot timing game. A marker swings back
// and forth along a bar from 0 to 1; a window of `windowSize` sits at a place on the bar drawn
// from the level's variation. The player taps once: a marker inside the window (edges included)
// wins, anywhere else loses. The outcome is decided at the tap; the level flow hears of it only
// when Finish is called, after the win or lose animation has played (SlingshotView).
//
// The marker moves from the game's creation, before the window is drawn: it starts at 0.5
// heading for 1 and makes one full cycle every `swingPeriod` seconds of scaled time.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/reflect/Fields.h"
#include "engine/routines/Routine.h"
#include "game/core/BusSubscriber.h"
#include "game/core/IViewable.h"
#include "libs/Orv.Random/Random.h"
#include "game/timing/EngineTasks.h"

class SlingshotGame : public BusSubscriber, public IViewable {
  public:
    enum class Outcomes { Undecided = 0, Won = 1, Lost = 2 };

    // Seconds of one full swing (there and back); greater than 0.
    float swingPeriod = 3;
    // Width of the window as a fraction of the bar; greater than 0 and at most 1.
    float windowSize = 0.5f;

    static void Describe(Engine::Fields<SlingshotGame>& f);

    float SwingPosition() const { return swingPosition_; }
    // The window's centre on the bar; 0 until the window is drawn.
    float WindowPosition() const { return windowPosition_; }
    float WindowSize() const { return windowSize; }
    // True once the window has been drawn.
    bool IsInitialized() const { return isInitialized_; }
    Outcomes Outcome() const { return outcome_; }

    // Draws the window's place from `seed` (the level's variation), so that the whole window lies
    // on the bar; the same seed gives the same window.
    void InitWindow(std::int32_t seed);
    // The tap: the first one decides the outcome from where the marker is now and freezes the
    // marker; later ones change nothing. A tap before the window is drawn is judged against a
    // window centred at 0.
    void Release();
    // The rule of the tap: inside the window, both edges included, wins.
    static Outcomes Judge(float swingPosition, float windowPosition, float windowSize);
    // Reports the decided outcome to the level flow; nothing while undecided.
    void Finish();
    // The swing, one step per frame; only the game's own task runs it.
    Engine::Routine SwingTask();

    void Awake() override;

  private:
    float swingPosition_ = 0;
    float windowPosition_ = 0;
    bool isInitialized_ = false;
    Outcomes outcome_ = Outcomes::Undecided;
    std::optional<Orv::Random::Random> random;
    Orv::Tasks::Task<> swingTask{this, [this] { return SwingTask(); }, Orv::Tasks::Task<>::Ignore};
};

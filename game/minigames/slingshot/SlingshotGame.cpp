#include "game/minigames/slingshot/SlingshotGame.h"

#include <cmath>
#include <string>

#include "engine/core/Time.h"
#include "game/core/AuthoringError.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/LevelSystem.h"

void SlingshotGame::Describe(Engine::Fields<SlingshotGame>& f) {
    f("swingPeriod", &SlingshotGame::swingPeriod)("windowSize", &SlingshotGame::windowSize);
}

void SlingshotGame::Awake() {
    // A period of 0 divides by zero (the marker would vanish as NaN); a window wider than the bar
    // or of no width cannot be placed on it or hit.
    if (!(swingPeriod > 0) || !std::isfinite(swingPeriod))
        ThrowAuthoringError(
            *this, "SlingshotGame.swingPeriod",
            "must be a number of seconds greater than 0 (was " + std::to_string(swingPeriod) + ")");
    if (!(windowSize > 0 && windowSize <= 1))
        ThrowAuthoringError(*this, "SlingshotGame.windowSize",
                            "must be greater than 0 and at most 1, a fraction of the bar (was " +
                                std::to_string(windowSize) + ")");
    swingTask.Run();
    Subscribe<LevelLoaded>([this](const LevelLoaded& m) { InitWindow(m.levelVariation); });
}

Engine::Routine SlingshotGame::SwingTask() {
    constexpr float pi = 3.1415927f;
    float time = 0;  // in cycles
    for (;;) {
        // A period changed to 0 or less at run time stops the marker rather than dividing by it.
        if (swingPeriod > 0) time += Engine::Time::deltaTime() / swingPeriod;
        // Wrapping on whole cycles keeps the motion continuous for any period; wrapping on the
        // period itself would jump (and, for periods below one second, never reach the lower half).
        time = std::fmod(time, 1.0f);
        swingPosition_ = (std::sin(2 * pi * time) + 1) * 0.5f;
        OnChanged.Invoke();
        co_yield nullptr;
    }
}

void SlingshotGame::InitWindow(std::int32_t seed) {
    random.emplace(seed);
    windowPosition_ = random->NextFloat(windowSize * 0.5f, 1 - windowSize * 0.5f);
    isInitialized_ = true;
    OnChanged.Invoke();
}

SlingshotGame::Outcomes SlingshotGame::Judge(float swingPosition, float windowPosition, float windowSize) {
    const float half = windowSize * 0.5f;
    const bool inside = windowPosition - half <= swingPosition && swingPosition <= windowPosition + half;
    return inside ? Outcomes::Won : Outcomes::Lost;
}

void SlingshotGame::Release() {
    if (outcome_ != Outcomes::Undecided) return;
    outcome_ = Judge(swingPosition_, windowPosition_, windowSize);
    swingTask.Stop();
    OnChanged.Invoke();
}

void SlingshotGame::Finish() {
    if (outcome_ == Outcomes::Won) LevelSystem::Instance().Win();
    if (outcome_ == Outcomes::Lost) LevelSystem::Instance().Lose();
}

/*
 * Reads the engine's time afresh on each call and stores nothing itself.
 */
#include "game/timing/EngineClock.h"

#include "engine/core/Time.h"

float EngineClock::DeltaTime() const {
    return Engine::Time::deltaTime();
}

float EngineClock::UnscaledDeltaTime() const {
    return Engine::Time::unscaledDeltaTime();
}

#include "game/minigames/whack_a_slacker/Slacker.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/routines/RoutineMemory.h"
#include "game/core/AnalyticsEvents.h"
#include "game/progression/LevelMessages.h"
#include "libs/Orv.CustomYields/Lerp.h"

void Slacker::Awake() {
    // The amount stays where it is: the level's end freezes the cubicles as they were.
    Subscribe<LevelComplete>([this](LevelComplete&) { sleepTask.Stop(); });
    Subscribe<LevelFailed>([this](LevelFailed&) { sleepTask.Stop(); });
}

void Slacker::PutToSleep(float sleepTime) {
    sleepTask.Run(sleepTime);
}

void Slacker::Wake() {
    sleepTask.Stop();
    SetSleepAmount(0);
}

Engine::Routine Slacker::SleepTask(float sleepTime) {
    co_yield Engine::MakeRoutineShared<Orv::CustomYields::Lerp>(
        sleepTime, 0.0f, 1.0f, [this](float amount) { SetSleepAmount(amount); });
    OnFullyAsleep.Invoke();
}

void Slacker::SetSleepAmount(float sleepAmount) {
    // A designer's probe on one cubicle, kept because tuning sessions read it from the log.
    if (gameObject()->name() == "CubicleOffice__1") Engine::Log::Info(TextOf(sleepAmount));
    sleepAmount_ = sleepAmount;
    OnChanged.Invoke();
}

#include "game/minigames/whack_a_slacker/WhackASlackerGame.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/random/GlobalRandom.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/routines/RoutineMemory.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/LevelSystem.h"
#include "libs/Orv.CustomYields/Lerp.h"

void WhackASlackerGame::Describe(Engine::Fields<WhackASlackerGame>& f) {
    f("sleepTime", &WhackASlackerGame::sleepTime)("difficultyCurve", &WhackASlackerGame::difficultyCurve);
}

void WhackASlackerGame::Awake() {
    for (std::size_t i = 0; i < slackers.size(); ++i) {
        // In the game's own scene, so the workers go when the level scene is unloaded.
        auto* object = Engine::GameObject::Create("slacker", gameObject()->scene());
        Slacker* slacker = object->AddComponent<Slacker>();
        slackers[i] = slacker;
        loseTokens_[i] = slacker->OnFullyAsleep.Add(this, [this] { Lose(); });
    }
    Subscribe<LevelLoaded>([this](const LevelLoaded& m) { StartGame(m); });
}

Slacker* WhackASlackerGame::GetSlacker(std::int32_t index) const {
    if (index < 0 || index >= NumSlackers()) return nullptr;
    return slackers[static_cast<std::size_t>(index)].get();
}

void WhackASlackerGame::StartGame(const LevelLoaded& message) {
    Engine::GlobalRandom::InitState(message.levelVariation);
    sleepTask.Run();
}

Engine::Routine WhackASlackerGame::SleepTask() {
    counter_ = 0;
    float duration = difficultyCurve.LastKeyTime();
    // The interpolated value is the elapsed time itself, ending on exactly `duration`.
    co_yield Engine::MakeRoutineShared<Orv::CustomYields::Lerp>(
        duration, 0.0f, duration, [this, duration](float elapsed) { OnTimerStep(elapsed, duration); });
    LevelSystem::Instance().Win();
}

void WhackASlackerGame::OnTimerStep(float elapsed, float duration) {
    timerRatio_ = elapsed / duration;
    OnTimerChanged.Invoke(timerRatio_);
    // One worker per frame at most: a curve that climbs faster leaves a backlog for the next frames.
    if (difficultyCurve.Evaluate(elapsed) >= static_cast<float>(counter_)) {
        PutRandomToSleep();
        ++counter_;
    }
}

void WhackASlackerGame::PutRandomToSleep() {
    // One draw per awake worker in index order; the smallest draw goes, the lower index on a tie.
    Slacker* chosen = nullptr;
    float smallest = 0;
    for (const auto& ref : slackers) {
        Slacker* slacker = ref.get();
        if (!slacker || slacker->SleepAmount() > 0) continue;
        float draw = Engine::GlobalRandom::value();
        if (!chosen || draw < smallest) {
            chosen = slacker;
            smallest = draw;
        }
    }
    if (chosen) chosen->PutToSleep(sleepTime);
}

void WhackASlackerGame::Lose() {
    // Only the first worker to fall fully asleep counts; the others may follow in the same frame.
    for (std::size_t i = 0; i < slackers.size(); ++i)
        if (Slacker* slacker = slackers[i].get()) slacker->OnFullyAsleep.Remove(loseTokens_[i]);
    sleepTask.Stop();
    LevelSystem::Instance().Lose();
}

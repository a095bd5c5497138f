#include "app/LevelEndWatch.h"

#include "engine/core/Runtime.h"
#include "game/core/EventBus.h"
#include "game/progression/LevelMessages.h"

LevelEndWatch::LevelEndWatch(Engine::Runtime& runtime) : runtime_(runtime) {
    token_ = runtime_.sceneLoaded.Add([this](Engine::SceneHandle, Engine::LoadSceneMode) { WatchBus(); });
}

LevelEndWatch::~LevelEndWatch() {
    runtime_.sceneLoaded.Remove(token_);
}

void LevelEndWatch::WatchBus() {
    // Scenes without a bus (a single scene run with --scene) have no level messages to watch.
    EventBus* bus = Engine::FindFirstObjectByType<EventBus>();
    if (!bus || watched_ == bus) return;
    watched_ = bus;
    // The subscriptions go with the bus when the core scene is reloaded.
    bus->Bus().Subscribe<LevelComplete>([flag = endedThisFrame_](LevelComplete&) { *flag = true; });
    bus->Bus().Subscribe<LevelFailed>([flag = endedThisFrame_](LevelFailed&) { *flag = true; });
}

void LevelEndWatch::AfterFrame(double unscaledDt) {
    if (ended_) sinceEnd_ += unscaledDt;
    if (*endedThisFrame_) ended_ = true;
    *endedThisFrame_ = false;
}

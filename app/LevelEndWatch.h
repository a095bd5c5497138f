// LevelEndWatch: tells the runner when a level has been decided (LevelComplete or LevelFailed) and
// how much unscaled time has passed since, so --quit-after-level can leave once the won or lost
// screen has been up for a moment. It listens on every bus the core scene brings up, including the
// fresh one after each reload.
#pragma once

#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace Engine {
class Runtime;
}
class EventBus;

class LevelEndWatch {
  public:
    explicit LevelEndWatch(Engine::Runtime& runtime);
    ~LevelEndWatch();
    LevelEndWatch(const LevelEndWatch&) = delete;
    LevelEndWatch& operator=(const LevelEndWatch&) = delete;

    // Must not outlive the runtime. Call AfterFrame once per frame with the frame's unscaled time.
    void AfterFrame(double unscaledDt);
    bool LevelEnded() const { return ended_; }
    double SecondsSinceEnd() const { return sinceEnd_; }

  private:
    void WatchBus();

    Engine::Runtime& runtime_;
    Engine::EventToken token_ = 0;
    Engine::Ref<EventBus> watched_;
    bool ended_ = false;
    // Shared with the bus handlers, which may outlive this watch inside a bus still being torn down.
    std::shared_ptr<bool> endedThisFrame_ = std::make_shared<bool>(false);
    double sinceEnd_ = 0;
};

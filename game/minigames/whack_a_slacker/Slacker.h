// Slacker: the model of one office worker in the whack-a-slacker level. While dozing, the sleep
// amount rises linearly from 0 to 1 over the sleep time; reaching 1 raises OnFullyAsleep, which
// the game takes as the loss. A tap wakes the worker (amount back to 0). When the level ends, on
// either outcome, any dozing stops where it is.
#pragma once

#include "engine/core/Event.h"
#include "engine/routines/Routine.h"
#include "game/core/BusSubscriber.h"
#include "game/core/IViewable.h"
#include "game/timing/EngineTasks.h"

class Slacker : public BusSubscriber, public IViewable {
  public:
    // Raised once a dozing has run to its end; the amount then stays 1.
    Engine::Event<> OnFullyAsleep;

    // 0 awake, rising to 1 while dozing, 1 fully asleep.
    float SleepAmount() const { return sleepAmount_; }
    bool IsAsleep() const { return sleepAmount_ > 0; }

    // Starts dozing over `sleepTime` seconds (greater than 0); ignored while already dozing.
    void PutToSleep(float sleepTime);
    // Stops any dozing and sets the amount to 0, which raises OnChanged even when already awake.
    void Wake();

    void Awake() override;

  private:
    Engine::Routine SleepTask(float sleepTime);
    // The only writer of the amount; raises OnChanged on every call, changed or not.
    void SetSleepAmount(float sleepAmount);

    float sleepAmount_ = 0;
    Orv::Tasks::Task<float> sleepTask{this, [this](float sleepTime) { return SleepTask(sleepTime); },
                                      Orv::Tasks::Task<>::Ignore};
};

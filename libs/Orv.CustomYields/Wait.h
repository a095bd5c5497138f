// Wait: lets `duration` seconds of scaled (or unscaled) frame time pass. Any duration is
// accepted; one of 0 or less ends at the first test.
#pragma once

#include "libs/Orv.CustomYields/CustomYield.h"

namespace Orv::CustomYields {

class Wait : public CustomYield {
  public:
    explicit Wait(float duration, bool useUnscaledTime = false)
        : duration(duration), useUnscaledTime(useUnscaledTime) {}

  protected:
    bool KeepRunning() override;

  private:
    float timer = 0;
    float duration;
    bool useUnscaledTime;
};

}  // namespace Orv::CustomYields

// Lerp: feeds a value running from `from` to `to` over `duration` seconds to an action, once per
// frame, and ends when the time is up. Used for fades, flips and sleep meters.
//
// Each test adds the frame time first, so the first value is the one for the first frame's time,
// not `from`; the last call always receives exactly `to`. Time is the scaled frame time (it
// follows the global time scale, and stands still at scale 0) unless `useUnscaledTime`.
#pragma once

#include <functional>

#include "engine/core/Math.h"
#include "libs/Orv.CustomYields/CustomYield.h"

namespace Orv::CustomYields {

class Lerp : public CustomYield {
  public:
    using Action = std::function<void(float)>;
    using ColorAction = std::function<void(Engine::Color)>;

    // A duration of 0 or less (or not a number) is an argument error:
    // "Duration must be bigger than zero."
    Lerp(float duration, Action action);
    Lerp(float duration, float from, float to, Action action);
    Lerp(float duration, float from, float to, bool useUnscaledTime, Action action);
    // Each of red, green, blue and alpha runs on its own; the last call receives `to` itself.
    Lerp(float duration, Engine::Color from, Engine::Color to, ColorAction action);

  protected:
    bool KeepRunning() override;

  private:
    Action action;
    float duration;
    bool useUnscaledTime;
    float from;
    float to;
    float timer = 0;
};

}  // namespace Orv::CustomYields

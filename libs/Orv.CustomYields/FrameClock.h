// The frame clock the timed yields add up: the host program installs its own once at start-up
// (a game its engine's frame time), tests install a clock they set by hand. Every keep-waiting
// test reads the clock installed at that moment.
#pragma once

#include <memory>

namespace Orv::CustomYields {

class IFrameClock {
  public:
    virtual ~IFrameClock() = default;
    // This frame's time in seconds, following the global time scale (0 while the game is paused).
    virtual float DeltaTime() const = 0;
    // This frame's time in seconds, ignoring the time scale.
    virtual float UnscaledDeltaTime() const = 0;
};

// Installs the clock the waits read from now on; nullptr removes it. A wait tested while no
// clock is installed raises NoFrameClockError.
void SetFrameClock(std::shared_ptr<const IFrameClock> clock);
std::shared_ptr<const IFrameClock> GetFrameClock();

}  // namespace Orv::CustomYields

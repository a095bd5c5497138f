// The engine's frame clock as the timed yields' clock: scaled and unscaled frame time of the
// current runtime. Installed by RegisterTimingModule (TimingModule.h).
#pragma once

#include "libs/Orv.CustomYields/FrameClock.h"

class EngineClock final : public Orv::CustomYields::IFrameClock {
  public:
    float DeltaTime() const override;
    float UnscaledDeltaTime() const override;
};

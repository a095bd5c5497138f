// A frame clock set by hand, installed for the life of the object: the timed yields' tests need
// no engine.
#pragma once

#include <memory>

#include "libs/Orv.CustomYields/FrameClock.h"

class FakeClock final : public Orv::CustomYields::IFrameClock {
  public:
    float DeltaTime() const override { return unscaled * timeScale; }
    float UnscaledDeltaTime() const override { return unscaled; }

    float unscaled = 0;
    float timeScale = 1;
};

// Installs a FakeClock and removes it again at the end of the scope.
class InstalledFakeClock {
  public:
    InstalledFakeClock() { Orv::CustomYields::SetFrameClock(clock_); }
    ~InstalledFakeClock() { Orv::CustomYields::SetFrameClock(nullptr); }
    InstalledFakeClock(const InstalledFakeClock&) = delete;
    InstalledFakeClock& operator=(const InstalledFakeClock&) = delete;

    FakeClock& operator*() { return *clock_; }
    FakeClock* operator->() { return clock_.get(); }

  private:
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
};

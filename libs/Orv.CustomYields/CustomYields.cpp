/*
 * Holds the installed clock and the per-frame tests of Lerp and Wait. Each test adds the current
 * frame time to the object's own timer, which is never reset, so a finished wait cannot be reused.
 */
#include <algorithm>
#include <utility>

#include "libs/Orv.CustomYields/Errors.h"
#include "libs/Orv.CustomYields/FrameClock.h"
#include "libs/Orv.CustomYields/Lerp.h"
#include "libs/Orv.CustomYields/Wait.h"

namespace Orv::CustomYields {

namespace {

// A function-local static is built on first use, so a clock can be installed even during static
// initialisation.
std::shared_ptr<const IFrameClock>& InstalledClock() {
    static std::shared_ptr<const IFrameClock> clock;
    return clock;
}

float FrameTime(bool unscaled) {
    const IFrameClock* clock = InstalledClock().get();
    if (!clock) throw NoFrameClockError();
    return unscaled ? clock->UnscaledDeltaTime() : clock->DeltaTime();
}

}  // namespace

void SetFrameClock(std::shared_ptr<const IFrameClock> clock) {
    InstalledClock() = std::move(clock);
}

std::shared_ptr<const IFrameClock> GetFrameClock() {
    return InstalledClock();
}

Lerp::Lerp(float duration, Action action) : Lerp(duration, 0, 1, false, std::move(action)) {}

Lerp::Lerp(float duration, float from, float to, Action action)
    : Lerp(duration, from, to, false, std::move(action)) {}

Lerp::Lerp(float duration, float from, float to, bool useUnscaledTime, Action action)
    : action(std::move(action)), duration(duration), useUnscaledTime(useUnscaledTime), from(from), to(to) {
    // Written as a negation so that NaN is rejected too.
    if (!(duration > 0)) throw ArgumentError("Duration must be bigger than zero.", "duration");
}

bool Lerp::KeepRunning() {
    timer += FrameTime(useUnscaledTime);
    if (!(timer < duration)) {
        // Passes `to` itself, free of interpolation rounding.
        if (action) action(to);
        return false;
    }
    float t = std::clamp(timer / duration, 0.0f, 1.0f);
    // From 10 to 20 over 2 seconds, a timer of 0.5 gives t = 0.25 and the value 12.5.
    if (action) action(from + (to - from) * t);
    return true;
}

bool Wait::KeepRunning() {
    timer += FrameTime(useUnscaledTime);
    // With duration 1 and frames of 0.4, the third test reaches about 1.2 and ends the wait.
    return timer < duration;
}

}  // namespace Orv::CustomYields

#include "engine/backend/FramePacer.h"

#include <algorithm>

namespace Engine {

FramePacer::Wait FramePacer::Plan(double now, double displayInterval, double requestedInterval) {
    interval_ = std::max(std::max(displayInterval, requestedInterval), 0.0);
    if (!started_ || interval_ <= 0) {
        started_ = true;
        frameStart_ = due_ = now;
        return {now, now};
    }
    due_ = frameStart_ + interval_;
    // Without a display to keep to, the whole wait is a plain sleep: events could otherwise run
    // the loop as fast as they come.
    const double displayDue = displayInterval > 0 ? std::min(frameStart_ + displayInterval, due_) : due_;
    Wait wait;
    wait.sleepUntil = std::max(now, displayDue - kWakeMargin);
    wait.orEventUntil = std::max(wait.sleepUntil, due_ - kWakeMargin);
    return wait;
}

void FramePacer::Woke(double now, bool byEvent) {
    const bool offGrid = byEvent || interval_ <= 0 || now - due_ > interval_;
    frameStart_ = offGrid ? now : due_;
}

double SecondsUntil(double now, double until) {
    return until > now ? until - now : 0;
}

}  // namespace Engine

/*
 * Measures the quiet time since the last disturbed frame against the delay.
 */
#include "game/shell/IdleTimer.h"

bool IdleTimer::Step(double now, bool input, bool busy) {
    if (!started_ || input || busy) {
        started_ = true;
        quietSince_ = now;
        return false;
    }
    return now - quietSince_ >= delay_;
}

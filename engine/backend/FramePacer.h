// FramePacer: when a windowed frame loop starts its next frame. It only decides, from times the
// caller reads off one monotonic clock (seconds); the caller sleeps. So the rule is checked without
// waiting, and nothing in it spins.
//
// Frames are due on a grid, each one interval after the previous one was due: a wait that ends a
// little late is made up by the next, so the rate holds on average. A frame more than a whole
// interval late starts a new grid at its own time instead of hurrying to catch up. The interval is
// the display's refresh interval, or the requested frame time when that is longer (a lower rate);
// with neither, frames are not held back at all. Waits end kWakeMargin before the due time, as a
// sleep tends to overshoot by about that much.
//
// The wait for a lowered rate comes in two parts: a plain sleep up to when the display's rate would
// have been due, then a wait up to the lower rate's due time that an incoming event ends early, so
// the frame that handles the player's input comes no later than at the display's rate. That frame
// starts a new grid.
#pragma once

namespace Engine {

class FramePacer {
  public:
    static constexpr double kWakeMargin = 0.0002;

    struct Wait {
        double sleepUntil = 0;    // sleep until then, whatever arrives
        double orEventUntil = 0;  // then wait until then, unless an event arrives (never before sleepUntil)
    };

    // A frame was presented at `now`. `displayInterval`: the display's refresh interval, 0 when the
    // loop is not held to the display (no vsync); `requestedInterval`: the frame time the game asks
    // for, 0 for none. A wait that is over before it starts ends at `now`.
    Wait Plan(double now, double displayInterval, double requestedInterval);
    // The wait planned last ended at `now`; `byEvent` when an event ended it before its time.
    void Woke(double now, bool byEvent);

  private:
    bool started_ = false;
    double frameStart_ = 0;  // when the current frame was due (or started, off the grid)
    double due_ = 0;         // when the next frame is due
    double interval_ = 0;
};

// Seconds to sleep at `now` to wake at `until`; 0 when that time has come.
double SecondsUntil(double now, double until);

}  // namespace Engine

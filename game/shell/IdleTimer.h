// IdleTimer: whether a screen has been left alone long enough to count as idle, from the times the
// caller gives it (seconds on one clock), so that the rule is checked without waiting. The screen is
// idle once `delay` seconds have gone by since the last frame with input or with something busy
// (an animation that is not an idle loop, a scene change); a frame with either is never idle, so
// input ends idleness in the very frame it arrives.
#pragma once

class IdleTimer {
  public:
    explicit IdleTimer(double delay) : delay_(delay) {}

    // One frame at `now`; returns whether the screen is idle in it. The first frame starts the
    // quiet time.
    bool Step(double now, bool input, bool busy);

  private:
    double delay_;
    bool started_ = false;
    double quietSince_ = 0;
};

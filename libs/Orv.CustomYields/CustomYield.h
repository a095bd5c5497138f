// Wait objects for routines. A routine that yields one is resumed once its keep-waiting test,
// run by the scheduler once per frame, has returned false. A wait is also a routine of its own
// (each step runs the test once and asks for the next frame while it returns true), so a task
// can run a Wait directly and be told when the time is up.
//
// The library stands on the standard library alone: a scheduler recognises a wait by its
// KeepWaiting() test, and the waits read the frame time from the clock the host program
// installs (FrameClock.h).
#pragma once

namespace Orv::CustomYields {

class CustomYield {
  public:
    virtual ~CustomYield() = default;

    // The keep-waiting test: true while the routine waiting on this has to keep waiting.
    bool KeepWaiting() { return KeepRunning(); }
    // One step of the wait run as a routine: the same test; false ends it.
    bool MoveNext() { return KeepRunning(); }

  protected:
    CustomYield() = default;
    CustomYield(const CustomYield&) = default;
    CustomYield& operator=(const CustomYield&) = default;
    // Called once per frame while waited on; may have effects (Lerp delivers its values here).
    virtual bool KeepRunning() = 0;
};

}  // namespace Orv::CustomYields

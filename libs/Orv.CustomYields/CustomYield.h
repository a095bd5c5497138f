// Wait objects for routines. A routine that yields one is resumed once its keep-waiting test,
// run by the scheduler once per frame, has returned false. A wait is also a routine of its own
// (each step runs the test once and asks for the next frame while it returns true), so a task
// can run a Wait directly and be told when the time is up.
#pragma once

#include "engine/routines/Enumerator.h"

namespace Orv::CustomYields {

class CustomYield : public Engine::Enumerator {
  public:
    // The keep-waiting test: true while the routine waiting on this has to keep waiting.
    bool KeepWaiting() { return KeepRunning(); }

    bool MoveNext() final { return KeepRunning(); }
    Engine::EnumeratorPtr Current() const final { return nullptr; }

  protected:
    CustomYield() = default;
    // Called once per frame while waited on; may have effects (Lerp delivers its values here).
    virtual bool KeepRunning() = 0;
};

}  // namespace Orv::CustomYields

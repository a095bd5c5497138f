// RoutineScheduler: the routines of a runtime, stepped once per frame in the Routines phase.
//
// A routine is hosted by a component and held through a handle of it: when the host is destroyed
// the routine stops (it is never stepped again), and while the host's object is inactive it pauses.
// Start runs the first step inside the call. Yielding nothing resumes next frame; yielding a wait
// object drives that object once per frame until its MoveNext is false, and the routine resumes in
// the same step. A step that throws ends its routine; the error goes to the caller of Start, or,
// in the frame, to the runtime's HookErrors policy.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/routines/Enumerator.h"

namespace Engine {

class Component;
class HookErrors;

class RoutineScheduler {
  public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // `frame` is the current frame number: a routine started in a frame is not stepped again in it.
    RoutineHandle Start(Component& host, EnumeratorPtr routine, long frame);
    void Stop(RoutineHandle handle);
    void StopAll(const Component& host);
    std::size_t RunningCount() const;

    void Step(long frame, HookErrors& errors);
    // Drops finished routines.
    void Compact();
    void Clear();

  private:
    struct Record;
    static bool StepRecord(Record& r);

    std::vector<std::unique_ptr<Record>> routines_;  // in the order started, so by id
    // Finished records, emptied and kept with their memory for the next starts.
    std::vector<std::unique_ptr<Record>> spare_, retiring_;
    unsigned long long nextId_ = 1;
};

}  // namespace Engine

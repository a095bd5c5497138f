// What the task library needs of the scheduler that steps its routines, and the routine type it
// hands over. The library stands on the standard library alone: a host program implements these
// two interfaces over its own scheduler (and adapts its own component and routine types through
// HostAdapter and RoutineAdapter, Task.h), and the library only starts, stops and watches.
#pragma once

#include <memory>

namespace Orv::Tasks {

// A resumable step-wise routine. MoveNext performs one step and returns false once the routine
// has ended. After a step that returned true, Current() is what the routine waits on before its
// next step: empty means "the next frame", anything else is for the scheduler to understand (as
// a rule another routine to drive until it ends). The library passes it on unchanged.
class IEnumerator {
  public:
    virtual ~IEnumerator() = default;
    virtual bool MoveNext() = 0;
    virtual std::shared_ptr<IEnumerator> Current() const { return nullptr; }
};

using EnumeratorPtr = std::shared_ptr<IEnumerator>;

// A started routine as its host knows it; empty when the routine ended within its first step.
struct RoutineHandle {
    unsigned long long id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// The routine scheduler of one host (as a rule a component). Its routines stop for good when the
// host is destroyed; the library then neither starts nor stops anything on it.
class IRoutineHost {
  public:
    virtual ~IRoutineHost() = default;
    // Starts `routine` on this host. The first step runs inside this call; the later ones follow
    // once per frame, or as the last value the routine yielded says. Returns an empty handle when
    // the routine ended within its first step.
    virtual RoutineHandle StartRoutine(EnumeratorPtr routine) = 0;
    // The routine is never stepped again. Unknown or finished handles are ignored.
    virtual void StopRoutine(RoutineHandle handle) = 0;
    // True once the host has been destroyed. Asked before every start and stop, so an
    // implementation must answer it without touching a host that may have been freed.
    virtual bool IsDestroyed() const = 0;
};

}  // namespace Orv::Tasks

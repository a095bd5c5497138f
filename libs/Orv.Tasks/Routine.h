// Library-internal: one run of one routine on one host. The wrapped routine's position survives
// a Stop, so a later Start continues it; a wait in progress at the Stop is abandoned.
//
// The host's scheduler steps a driver, made fresh at each Start, that advances the wrapped
// routine, yields what it yielded and reports its natural end. The driver holds the Routine only
// weakly and a Routine that goes away stops its driver, so a task that is destroyed while its
// routine is scheduled leaves nothing behind that could run against freed state.
#pragma once

#include <functional>
#include <memory>
#include <memory_resource>
#include <utility>

#include "libs/Orv.Tasks/IRoutineHost.h"

namespace Orv::Tasks {

namespace detail {
// Where runs and their drivers live: a pool per block size whose freed blocks serve the next
// runs, so a task started over and over stops asking the heap once the pool has grown. The
// process's, guarded for threads, never given back.
std::pmr::memory_resource& Memory();
template <class T, class... Args>
std::shared_ptr<T> MakeShared(Args&&... args) {
    return std::allocate_shared<T>(std::pmr::polymorphic_allocator<T>(&Memory()),
                                   std::forward<Args>(args)...);
}
}  // namespace detail

class Routine : public std::enable_shared_from_this<Routine> {
  public:
    using FinishedHandler = std::function<void(Routine&)>;

    // Always made through a shared pointer (detail::MakeShared). An absent target is an argument-null error
    // naming "target"; a target that has since been destroyed is accepted and never starts.
    Routine(std::shared_ptr<IRoutineHost> target, EnumeratorPtr enumerator, FinishedHandler onFinished);
    ~Routine();
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    bool IsRunning() const { return static_cast<bool>(handle); }
    void Start();
    void Stop();

  private:
    class Driver;
    EnumeratorPtr ExecuteRoutine();
    void Finish();

    EnumeratorPtr enumerator;
    std::shared_ptr<IRoutineHost> target;
    RoutineHandle handle;
    FinishedHandler onFinished;

    // Bookkeeping for things that happen during the first step, which runs inside StartRoutine
    // before its handle is known: an end of the routine, or a Stop asked for by the routine itself.
    bool starting = false;
    bool finishedWhileStarting = false;
    bool stopWhileStarting = false;
};

}  // namespace Orv::Tasks

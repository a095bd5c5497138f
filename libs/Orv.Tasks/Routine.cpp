#include "libs/Orv.Tasks/Routine.h"

#include <utility>

#include "libs/Orv.Tasks/Errors.h"

namespace Orv::Tasks {

std::pmr::memory_resource& detail::Memory() {
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer every block goes to the heap, where a use after free is caught.
    return *std::pmr::new_delete_resource();
#else
    static auto* pool = new std::pmr::synchronized_pool_resource();
    return *pool;
#endif
}

class Routine::Driver final : public IEnumerator {
  public:
    Driver(std::weak_ptr<Routine> routine, EnumeratorPtr enumerator)
        : routine_(std::move(routine)), enumerator_(std::move(enumerator)) {}

    bool MoveNext() override {
        if (enumerator_->MoveNext()) return true;
        if (auto routine = routine_.lock()) routine->Finish();
        return false;
    }
    EnumeratorPtr Current() const override { return enumerator_->Current(); }

  private:
    std::weak_ptr<Routine> routine_;
    EnumeratorPtr enumerator_;
};

Routine::Routine(std::shared_ptr<IRoutineHost> target, EnumeratorPtr enumerator, FinishedHandler onFinished)
    : enumerator(std::move(enumerator)), target(std::move(target)), onFinished(std::move(onFinished)) {
    if (!this->target) throw ArgumentNullError("target");
    if (!this->enumerator) throw ArgumentNullError("enumerator");
}

Routine::~Routine() {
    if (handle && !target->IsDestroyed()) target->StopRoutine(handle);
}

EnumeratorPtr Routine::ExecuteRoutine() {
    return detail::MakeShared<Driver>(weak_from_this(), enumerator);
}

void Routine::Start() {
    if (handle || starting) return;
    if (target->IsDestroyed()) return;
    auto self = shared_from_this();  // the first step may make the owner drop this routine
    starting = true;
    finishedWhileStarting = stopWhileStarting = false;
    RoutineHandle started;
    try {
        started = target->StartRoutine(ExecuteRoutine());
    } catch (...) {
        starting = false;
        throw;
    }
    starting = false;
    if (!started || finishedWhileStarting) return;
    if (stopWhileStarting) {
        if (!target->IsDestroyed()) target->StopRoutine(started);
        return;
    }
    handle = started;
}

void Routine::Stop() {
    if (starting) {
        stopWhileStarting = true;
        return;
    }
    if (!handle || target->IsDestroyed()) return;
    target->StopRoutine(std::exchange(handle, {}));
}

void Routine::Finish() {
    // The driver is ending by itself: release the handle without asking the scheduler to stop
    // the routine it is stepping right now.
    handle = {};
    if (starting) finishedWhileStarting = true;
    if (onFinished) onFinished(*this);
}

}  // namespace Orv::Tasks

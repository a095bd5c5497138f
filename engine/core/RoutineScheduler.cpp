#include "engine/core/RoutineScheduler.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/HookErrors.h"

namespace Engine {

struct RoutineScheduler::Record {
    unsigned long long id;
    Ref<Component> host;
    std::vector<EnumeratorPtr> stack;  // the routine at the bottom, the waits it yields above
    long lastStepFrame;
    bool finished = false;
};

RoutineScheduler::RoutineScheduler() = default;
RoutineScheduler::~RoutineScheduler() = default;

// One step: advance the innermost wait; when it ends, the routine that yielded it resumes in the
// same step; a newly yielded wait is tested right away. Returns false once the routine ended.
bool RoutineScheduler::StepRecord(Record& r) {
    while (!r.stack.empty()) {
        EnumeratorPtr top = r.stack.back();
        if (!top->MoveNext()) {
            r.stack.pop_back();
            continue;
        }
        EnumeratorPtr next = top->Current();
        if (!next) return true;
        r.stack.push_back(std::move(next));
    }
    return false;
}

RoutineHandle RoutineScheduler::Start(Component& host, EnumeratorPtr routine, long frame) {
    if (!routine) return {};
    std::unique_ptr<Record> record;
    if (spare_.empty()) {
        record = std::make_unique<Record>();
    } else {
        record = std::move(spare_.back());
        spare_.pop_back();
    }
    record->id = nextId_++;
    record->host = Ref<Component>(&host);
    record->stack.push_back(std::move(routine));
    record->lastStepFrame = frame;
    record->finished = false;
    Record* raw = record.get();
    routines_.push_back(std::move(record));

    try {
        if (!StepRecord(*raw)) {
            raw->finished = true;
            return {};
        }
    } catch (...) {
        raw->finished = true;
        throw;
    }
    return {raw->finished ? 0 : raw->id};
}

void RoutineScheduler::Step(long frame, HookErrors& errors) {
    std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Record& r = *routines_[i];
        if (r.finished || r.lastStepFrame == frame) continue;
        Component* host = r.host.get();
        if (!host || host->IsDestroyRequested()) {
            r.finished = true;
            continue;
        }
        if (!host->gameObject()->activeInHierarchy()) continue;  // paused while its host is inactive
        r.lastStepFrame = frame;
        bool running = false;  // stays false when the step threw: the routine ends
        try {
            errors.Call(*host, "routine step", [&] { running = StepRecord(r); });
        } catch (...) {
            r.finished = true;
            throw;
        }
        if (!running) r.finished = true;
    }
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!handle) return;
    // Ids grow with every start and the list keeps the order of the starts.
    auto it =
        std::lower_bound(routines_.begin(), routines_.end(), handle.id,
                         [](const std::unique_ptr<Record>& r, unsigned long long id) { return r->id < id; });
    if (it != routines_.end() && (*it)->id == handle.id) (*it)->finished = true;
}

void RoutineScheduler::StopAll(const Component& host) {
    for (auto& r : routines_)
        if (r->host.get() == &host) r->finished = true;
}

std::size_t RoutineScheduler::RunningCount() const {
    return std::count_if(routines_.begin(), routines_.end(), [](auto& r) { return !r->finished; });
}

void RoutineScheduler::Compact() {
    // The finished records leave the list first, so that whatever their routines do as they go
    // (a task's routine stops its run, say) finds the list whole; then they are emptied and kept
    // for the next starts.
    std::size_t kept = 0;
    for (auto& r : routines_) {
        if (r->finished)
            retiring_.push_back(std::move(r));
        else
            routines_[kept++] = std::move(r);
    }
    routines_.resize(kept);
    while (!retiring_.empty()) {
        std::unique_ptr<Record> r = std::move(retiring_.back());
        retiring_.pop_back();
        r->stack.clear();
        r->host = nullptr;
        spare_.push_back(std::move(r));
    }
}

void RoutineScheduler::Clear() {
    for (auto& r : routines_) r->finished = true;
    Compact();
}

}  // namespace Engine

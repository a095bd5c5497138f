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
    auto record = std::make_unique<Record>();
    record->id = nextId_++;
    record->host = Ref<Component>(&host);
    record->stack.push_back(std::move(routine));
    record->lastStepFrame = frame;
    Record* raw = record.get();
    routines_.push_back(std::move(record));
    byId_[raw->id] = raw;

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
    if (auto it = byId_.find(handle.id); it != byId_.end()) it->second->finished = true;
}

void RoutineScheduler::StopAll(const Component& host) {
    for (auto& r : routines_)
        if (r->host.get() == &host) r->finished = true;
}

std::size_t RoutineScheduler::RunningCount() const {
    return std::count_if(routines_.begin(), routines_.end(), [](auto& r) { return !r->finished; });
}

void RoutineScheduler::Compact() {
    std::erase_if(routines_, [this](const std::unique_ptr<Record>& r) {
        if (r->finished) byId_.erase(r->id);
        return r->finished;
    });
}

void RoutineScheduler::Clear() {
    routines_.clear();
    byId_.clear();
}

}  // namespace Engine

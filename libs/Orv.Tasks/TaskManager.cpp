/*
 * Turns each accepted enumerator into a Routine whose finish callback leads back to the manager
 * that made it. A first step runs inside Start, so that callback may re-enter the manager and
 * change its routine or list before Start returns.
 */
#include "libs/Orv.Tasks/TaskManager.h"

#include <algorithm>
#include <utility>

#include "libs/Orv.Tasks/Errors.h"

namespace Orv::Tasks {

TaskManager::TaskManager(std::shared_ptr<IRoutineHost> target, std::function<void()> onFinished) {
    // Fails when the task is built; otherwise Routine would raise its ArgumentNullError only at
    // the first Start.
    if (!target) throw NullReferenceError("target must not be null");
    this->target = std::move(target);
    OnFinished = std::move(onFinished);
}

void TaskManager::FinishRoutine(Routine&) {
    NotifyFinished();
}

void TaskManager::NotifyFinished() const {
    if (OnFinished) OnFinished();
}

bool SingleRoutineTaskManager::IsRunning() const {
    return routine && routine->IsRunning();
}

void SingleRoutineTaskManager::Stop() {
    if (routine) routine->Stop();
}

void SingleRoutineTaskManager::Resume() {
    if (routine) routine->Start();
}

void SingleRoutineTaskManager::Replace(EnumeratorPtr enumerator) {
    routine =
        detail::MakeShared<Routine>(target, std::move(enumerator), [this](Routine& r) { FinishRoutine(r); });
    auto current = routine;  // a finish notification in the first step may replace it again
    current->Start();
}

void IgnoringTaskManager::Start(EnumeratorPtr enumerator) {
    if (IsRunning()) return;
    Replace(std::move(enumerator));
}

void RestartingTaskManager::Start(EnumeratorPtr enumerator) {
    if (IsRunning()) Stop();
    Replace(std::move(enumerator));
}

ParallelTaskManager::ParallelTaskManager(std::shared_ptr<IRoutineHost> target,
                                         std::function<void()> onFinished)
    : TaskManager(std::move(target), std::move(onFinished)) {}

bool ParallelTaskManager::IsRunning() const {
    return std::any_of(routines.begin(), routines.end(), [](auto& r) { return r->IsRunning(); });
}

void ParallelTaskManager::Start(EnumeratorPtr enumerator) {
    routines.push_back(detail::MakeShared<Routine>(target, std::move(enumerator),
                                                   [this](Routine& r) { OnRoutineFinished(r); }));
    // Starts the new routine and continues stopped ones: with A running and B stopped, adding C
    // leaves A alone, resumes B where it stopped and gives C its first step.
    Resume();
}

void ParallelTaskManager::Stop() {
    auto copy = routines;
    for (auto& r : copy) r->Stop();
}

void ParallelTaskManager::Resume() {
    // A routine that ends in its first step removes itself from the list inside Start.
    auto copy = routines;
    for (auto& r : copy) r->Start();
}

void ParallelTaskManager::OnRoutineFinished(Routine& routine) {
    auto it = std::find_if(routines.begin(), routines.end(), [&](auto& r) { return r.get() == &routine; });
    // Erased before notifying: the ended routine's handle is already empty, so a Run from the
    // notification would have Resume start it again. The caller's shared pointer keeps it alive
    // past the erase.
    if (it != routines.end()) routines.erase(it);
    NotifyFinished();
}

}  // namespace Orv::Tasks

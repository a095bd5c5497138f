/*
 * Checks what a task was given and forwards it to the manager that carries out its behaviour. Run
 * asks the source for a routine and Start hands it on, while IsRunning and Stop pass straight
 * through. The manager is picked at construction; a moved-from task has none, so it reports not
 * running, ignores Stop and refuses Start.
 */
#include "libs/Orv.Tasks/Task.h"

#include "libs/Orv.Tasks/Errors.h"
#include "libs/Orv.Tasks/TaskManager.h"

namespace Orv::Tasks {

BaseTask::BaseTask(HostRef target, RetriggerBehaviour retriggerBehaviour, std::function<void()> onFinished)
    : taskManager(CreateTaskManager(std::move(target), retriggerBehaviour, std::move(onFinished))) {}

// Defined here because TaskManager is incomplete in Task.h, and unique_ptr needs the full type to
// delete it.
BaseTask::~BaseTask() = default;
BaseTask::BaseTask(BaseTask&&) noexcept = default;
BaseTask& BaseTask::operator=(BaseTask&&) noexcept = default;

std::unique_ptr<TaskManager> BaseTask::CreateTaskManager(HostRef target, RetriggerBehaviour behaviour,
                                                         std::function<void()> onFinished) {
    switch (behaviour) {
        case RetriggerBehaviour::Restart:
            return std::make_unique<RestartingTaskManager>(target.get(), std::move(onFinished));
        case RetriggerBehaviour::RunParallel:
            return std::make_unique<ParallelTaskManager>(target.get(), std::move(onFinished));
        case RetriggerBehaviour::Ignore:
            return std::make_unique<IgnoringTaskManager>(target.get(), std::move(onFinished));
    }
    throw ArgumentOutOfRangeError();
}

bool BaseTask::IsRunning() const {
    return taskManager && taskManager->IsRunning();
}

void BaseTask::Stop() {
    if (taskManager) taskManager->Stop();
}

void BaseTask::Start(EnumeratorPtr enumerator) {
    // Refused before the manager sees it, so under Restart an empty routine does not stop the
    // running one.
    if (!enumerator) NoSource();
    if (!taskManager) throw NullReferenceError("the task was moved from");
    taskManager->Start(std::move(enumerator));
}

void BaseTask::NoSource() {
    throw NullReferenceError("enumeratorSource must make a routine");
}

Task<void>::Task(HostRef target, EnumeratorSource enumeratorSource, RetriggerBehaviour retriggerBehaviour,
                 std::function<void()> onFinished)
    : BaseTask(std::move(target), retriggerBehaviour, std::move(onFinished)),
      enumeratorSource(std::move(enumeratorSource)) {}

Task<void>::Task(HostRef target, EnumeratorSource enumeratorSource, RetriggerBehaviour retriggerBehaviour)
    : Task(std::move(target), std::move(enumeratorSource), retriggerBehaviour, nullptr) {}

Task<void>& Task<void>::Run() {
    if (!enumeratorSource) NoSource();
    // The source returns before the manager acts, so if it throws, the manager has not yet touched
    // the current run.
    Start(enumeratorSource());
    return *this;
}

}  // namespace Orv::Tasks

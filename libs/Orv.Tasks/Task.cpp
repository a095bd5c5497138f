#include "libs/Orv.Tasks/Task.h"

#include "libs/Orv.Tasks/Errors.h"
#include "libs/Orv.Tasks/TaskManager.h"

namespace Orv::Tasks {

BaseTask::BaseTask(Engine::Component* target, RetriggerBehaviour retriggerBehaviour,
                   std::function<void()> onFinished)
    : taskManager(CreateTaskManager(target, retriggerBehaviour, std::move(onFinished))) {}

BaseTask::~BaseTask() = default;
BaseTask::BaseTask(BaseTask&&) noexcept = default;
BaseTask& BaseTask::operator=(BaseTask&&) noexcept = default;

std::unique_ptr<TaskManager> BaseTask::CreateTaskManager(Engine::Component* target,
                                                         RetriggerBehaviour behaviour,
                                                         std::function<void()> onFinished) {
    switch (behaviour) {
        case RetriggerBehaviour::Restart:
            return std::make_unique<RestartingTaskManager>(target, std::move(onFinished));
        case RetriggerBehaviour::RunParallel:
            return std::make_unique<ParallelTaskManager>(target, std::move(onFinished));
        case RetriggerBehaviour::Ignore:
            return std::make_unique<IgnoringTaskManager>(target, std::move(onFinished));
    }
    throw ArgumentOutOfRangeError();
}

bool BaseTask::IsRunning() const {
    return taskManager && taskManager->IsRunning();
}

void BaseTask::Stop() {
    if (taskManager) taskManager->Stop();
}

void BaseTask::Start(Engine::EnumeratorPtr enumerator) {
    if (!enumerator) NoSource();
    if (!taskManager) throw NullReferenceError("the task was moved from");
    taskManager->Start(std::move(enumerator));
}

void BaseTask::NoSource() {
    throw NullReferenceError("enumeratorSource must make a routine");
}

Task<void>::Task(Engine::Component* target, EnumeratorSource enumeratorSource,
                 RetriggerBehaviour retriggerBehaviour, std::function<void()> onFinished)
    : BaseTask(target, retriggerBehaviour, std::move(onFinished)),
      enumeratorSource(std::move(enumeratorSource)) {}

Task<void>::Task(Engine::Component* target, EnumeratorSource enumeratorSource,
                 RetriggerBehaviour retriggerBehaviour)
    : Task(target, std::move(enumeratorSource), retriggerBehaviour, nullptr) {}

Task<void>& Task<void>::Run() {
    if (!enumeratorSource) NoSource();
    Start(enumeratorSource());
    return *this;
}

}  // namespace Orv::Tasks

// Library-internal: the three answers to "run again while running", one manager each.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "libs/Orv.Tasks/IRoutineHost.h"
#include "libs/Orv.Tasks/Routine.h"

namespace Orv::Tasks {

// Holds the runs of one task and decides what a new Start does to those already there. The owning
// BaseTask passes in an enumerator; unless it is dropped, the manager wraps it in a Routine on the
// shared target and starts it. A routine that ends by itself calls back into its manager, which
// then notifies the task's owner. Single-routine managers keep one slot, the parallel one a list.
class TaskManager {
  public:
    virtual ~TaskManager() = default;
    // Not copyable: the routines' finish callbacks capture the address of the manager that made
    // them.
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    virtual bool IsRunning() const = 0;
    virtual void Start(EnumeratorPtr enumerator) = 0;
    virtual void Stop() = 0;
    // Starts held routines that are not running; a stopped one continues from its position, which
    // its enumerator keeps.
    virtual void Resume() = 0;

  protected:
    // An absent target is a null-reference error "target must not be null".
    TaskManager(std::shared_ptr<IRoutineHost> target, std::function<void()> onFinished);
    void FinishRoutine(Routine& routine);
    void NotifyFinished() const;

    std::shared_ptr<IRoutineHost> target;

  private:
    std::function<void()> OnFinished;
};

// Ignore and Restart share everything but Start: one current routine at a time.
class SingleRoutineTaskManager : public TaskManager {
  public:
    bool IsRunning() const override;
    void Stop() override;
    void Resume() override;

  protected:
    SingleRoutineTaskManager(std::shared_ptr<IRoutineHost> target, std::function<void()> onFinished)
        : TaskManager(std::move(target), std::move(onFinished)) {}
    void Replace(EnumeratorPtr enumerator);

    // Empty until the first accepted Start; an ended or stopped run stays here until Replace
    // overwrites it.
    std::shared_ptr<Routine> routine;
};

class IgnoringTaskManager final : public SingleRoutineTaskManager {
  public:
    IgnoringTaskManager(std::shared_ptr<IRoutineHost> target, std::function<void()> onFinished)
        : SingleRoutineTaskManager(std::move(target), std::move(onFinished)) {}
    void Start(EnumeratorPtr enumerator) override;
};

class RestartingTaskManager final : public SingleRoutineTaskManager {
  public:
    RestartingTaskManager(std::shared_ptr<IRoutineHost> target, std::function<void()> onFinished)
        : SingleRoutineTaskManager(std::move(target), std::move(onFinished)) {}
    void Start(EnumeratorPtr enumerator) override;
};

class ParallelTaskManager final : public TaskManager {
  public:
    ParallelTaskManager(std::shared_ptr<IRoutineHost> target, std::function<void()> onFinished);
    bool IsRunning() const override;
    void Start(EnumeratorPtr enumerator) override;
    void Stop() override;
    void Resume() override;

  private:
    void OnRoutineFinished(Routine& routine);

    // In start order. A natural end removes an entry; a stopped one stays for the next Resume.
    std::vector<std::shared_ptr<Routine>> routines;
};

}  // namespace Orv::Tasks

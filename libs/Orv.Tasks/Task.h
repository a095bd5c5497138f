// Tasks: a routine run on a host, made into a reusable object with a fixed answer to "what
// happens when it is asked to run again while it is still running" (RetriggerBehaviour).
//
// A component builds each task once, from a routine source that makes a fresh routine per call,
// and then only calls Run and Stop:
//
//   Orv::Tasks::Task<> flip{this, [this] { return Flip(); }, Orv::Tasks::RetriggerBehaviour::Restart};
//   Orv::Tasks::Task<int> show{this, [this](int i) { return Show(i); }, Orv::Tasks::Task<>::Ignore};
//   flip.Run();
//
// The target is an IRoutineHost, or anything a HostAdapter turns into one (Adapters.h); the
// source returns an EnumeratorPtr or anything ToEnumerator accepts. A host program includes its
// own task header, which publishes those adapters for its components and routines. The
// routine's first step runs inside Run. The host's scheduler steps it afterwards; the library
// only starts, stops and watches. Task<> may notify its owner each time one of its routines
// reaches its natural end, never when one is stopped or replaced; the notification may call Run
// again.
//
// `Task<>` is the task whose source takes no argument, `Task<T>` the one whose source takes a T.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "libs/Orv.Tasks/Adapters.h"
#include "libs/Orv.Tasks/IRoutineHost.h"
#include "libs/Orv.Tasks/RetriggerBehaviour.h"

namespace Orv::Tasks {

class TaskManager;

// A function that makes a new routine each time it is called.
template <class... Args>
class RoutineSource {
  public:
    using Function = std::function<EnumeratorPtr(Args...)>;

    RoutineSource() = default;
    RoutineSource(std::nullptr_t) {}
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, RoutineSource> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> && std::is_invocable_v<F&, Args...>)
        RoutineSource(F&& f) {
        using R = std::invoke_result_t<F&, Args...>;
        if constexpr (std::is_constructible_v<bool, const std::remove_cvref_t<F>&>) {
            if (!static_cast<bool>(f)) return;  // an empty std::function stays empty
        }
        if constexpr (std::is_same_v<R, EnumeratorPtr>) {
            function_ = Function(std::forward<F>(f));
        } else {
            function_ = [g = std::forward<F>(f)](Args... args) mutable -> EnumeratorPtr {
                return ToEnumerator(g(std::forward<Args>(args)...));
            };
        }
    }

    explicit operator bool() const { return static_cast<bool>(function_); }
    EnumeratorPtr operator()(Args... args) const { return function_(std::forward<Args>(args)...); }

  private:
    Function function_;
};

class BaseTask {
  public:
    static constexpr RetriggerBehaviour Restart = RetriggerBehaviour::Restart;
    static constexpr RetriggerBehaviour Ignore = RetriggerBehaviour::Ignore;
    static constexpr RetriggerBehaviour RunParallel = RetriggerBehaviour::RunParallel;

    virtual ~BaseTask();
    BaseTask(BaseTask&&) noexcept;
    BaseTask& operator=(BaseTask&&) noexcept;

    // Restart and Ignore: the current routine is running. RunParallel: any routine of the task is.
    bool IsRunning() const;
    // Stops every running routine of the task; never fires the finish notification.
    void Stop();

  protected:
    // A behaviour outside the enumeration is an argument-out-of-range error (checked first);
    // an absent target is a null-reference error "target must not be null".
    BaseTask(HostRef target, RetriggerBehaviour retriggerBehaviour, std::function<void()> onFinished);
    void Start(EnumeratorPtr enumerator);
    // A source that is absent, or that returned no routine, is a null-reference error.
    [[noreturn]] static void NoSource();

  private:
    static std::unique_ptr<TaskManager> CreateTaskManager(HostRef target, RetriggerBehaviour behaviour,
                                                          std::function<void()> onFinished);
    std::unique_ptr<TaskManager> taskManager;
};

template <class T = void>
class Task;

template <>
class Task<void> : public BaseTask {
  public:
    using EnumeratorSource = RoutineSource<>;

    Task(HostRef target, EnumeratorSource enumeratorSource, RetriggerBehaviour retriggerBehaviour,
         std::function<void()> onFinished);
    Task(HostRef target, EnumeratorSource enumeratorSource, RetriggerBehaviour retriggerBehaviour);

    // Makes a fresh routine (also when the behaviour then drops it) and starts it as the
    // behaviour says.
    Task& Run();

  private:
    EnumeratorSource enumeratorSource;
};

template <class T>
class Task : public BaseTask {
  public:
    using EnumeratorSource = RoutineSource<T>;

    Task(HostRef target, EnumeratorSource enumeratorSource, RetriggerBehaviour retriggerBehaviour)
        : BaseTask(std::move(target), retriggerBehaviour, nullptr),
          enumeratorSource(std::move(enumeratorSource)) {}

    Task& Run(T argument) {
        if (!enumeratorSource) NoSource();
        Start(enumeratorSource(std::forward<T>(argument)));
        return *this;
    }

  private:
    EnumeratorSource enumeratorSource;
};

}  // namespace Orv::Tasks

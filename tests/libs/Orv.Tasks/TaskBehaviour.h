// How a task behaves on a host, written once and run on two hosts: the library's own test host
// (tests/libs/Orv.Tasks) and the engine's components through the game's binding
// (tests/game/timing). A world W supplies:
//   W::Routine            a coroutine type that can co_yield nullptr and a shared wait
//   W::NoRoutine          the empty routine pointer a source may return
//   W::Null()             an absent target;  world.target  the host as a task target
//   world.Frame()         one frame of 0.1 s; world.DestroyHost(); world.RunningRoutineCount()
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libs/Orv.CustomYields/Wait.h"
#include "libs/Orv.Tasks/Errors.h"
#include "libs/Orv.Tasks/Task.h"

namespace task_behaviour {

using Orv::Tasks::RetriggerBehaviour;
using Orv::Tasks::Task;
using Lines = std::vector<std::string>;

// Logs "name:i" at each step i and yields for the next frame; ends after `steps` steps
// (so a routine of 1 step ends inside its first step, without ever yielding).
template <class R>
R Steps(Lines* log, std::string name, int steps) {
    // name is taken by value so that it lives in the coroutine frame across yields. log is only a
    // pointer and must outlive the routine.
    for (int i = 0; i < steps; ++i) {
        log->push_back(name + ":" + std::to_string(i));
        // No yield after the last step: with steps = 3 it yields after 0 and 1, then ends in the
        // same step that logs 2. Run and two frames therefore complete it.
        if (i + 1 < steps) co_yield nullptr;
    }
}

// The 10 s wait lasts about 100 frames of 0.1 s, far more than a test drives, so an "after" line
// means that the wait was dropped. The last yield keeps the routine alive once it has logged that
// line.
template <class R>
R WaitAround(Lines* log, std::string name) {
    log->push_back(name + ":before");
    co_yield std::make_shared<Orv::CustomYields::Wait>(10.0f);
    log->push_back(name + ":after");
    co_yield nullptr;
}

// Takes a pointer to the optional because the routine's source is written before the task exists;
// the task is looked up only when the routine runs.
template <class R>
R StopsItsTask(Lines* log, std::optional<Task<>>* task) {
    log->push_back("s:0");
    (*task)->Stop();
    // Stop returns into the routine, which still runs on to this yield. The line after it is
    // logged only if the host steps the routine again.
    co_yield nullptr;
    log->push_back("s:1");
}

// For tests whose outcome must be the same under all three behaviours.
inline const RetriggerBehaviour kAll[] = {RetriggerBehaviour::Restart, RetriggerBehaviour::RunParallel,
                                          RetriggerBehaviour::Ignore};

// The state shared by one test's world, routines and notifications. Tasks made in a test body are
// locals, so they are destroyed before the world and log they refer to.
template <class W>
class TaskBehaviour : public ::testing::Test {
  protected:
    using R = typename W::Routine;
    W world;
    Lines log;
    // Counts how often the source was asked, which can exceed the number of routines that were
    // ever stepped.
    int made = 0;
    // Counts notifications, so a routine that was stopped or dropped does not show here.
    int finished = 0;

    // A task whose routines are named a, b, c... in the order the source makes them.
    Task<> Make(RetriggerBehaviour behaviour, int steps) {
        return Task<>(
            world.target,
            [this, steps] {
                // made is raised when Run asks the source, so a routine dropped under Ignore still
                // uses up its letter.
                std::string name(1, static_cast<char>('a' + made++));
                return Steps<R>(&log, name, steps);
            },
            behaviour, [this] { ++finished; });
    }
    void Frame() { world.Frame(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame();
    }
};

// The tests below reach the fixture's members through this-> because the base class depends on the
// type parameter.
TYPED_TEST_SUITE_P(TaskBehaviour);

TYPED_TEST_P(TaskBehaviour, BehaviourIsCheckedBeforeTheHost) {
    using NoRoutine = typename TypeParam::NoRoutine;
    // The target is a generic parameter because an absent target and a real one may have different
    // types.
    auto make = [](auto target, RetriggerBehaviour b) {
        return Task<>(
            target, [] { return NoRoutine(); }, b);
    };
    try {
        // Both arguments are bad, and 3 is one past the last behaviour. Getting the behaviour's
        // error rather than the target's shows which is checked first.
        make(TypeParam::Null(), static_cast<RetriggerBehaviour>(3));
        FAIL() << "no error";
    } catch (const Orv::Tasks::ArgumentOutOfRangeError& e) {
        EXPECT_STREQ(e.what(), "");
    }
    // The other side of the range, this time with a good target, so only the behaviour can be at
    // fault.
    EXPECT_THROW(make(this->world.target, static_cast<RetriggerBehaviour>(-1)),
                 Orv::Tasks::ArgumentOutOfRangeError);
    for (RetriggerBehaviour b : kAll) {
        try {
            make(TypeParam::Null(), b);
            FAIL() << "no error";
        } catch (const Orv::Tasks::NullReferenceError& e) {
            EXPECT_STREQ(e.what(), "target must not be null");
        }
    }
    // The same target check for a task whose source takes an argument.
    EXPECT_THROW((Task<int>(
                     TypeParam::Null(), [](int) { return NoRoutine(); }, RetriggerBehaviour::Ignore)),
                 Orv::Tasks::NullReferenceError);
}

// Fixes the numbers 0 to 2, which the range test relies on when it uses 3 and -1 as bad values.
TYPED_TEST_P(TaskBehaviour, BehaviourConstantsOnTheTaskType) {
    EXPECT_EQ(static_cast<int>(Task<>::Restart), 0);
    EXPECT_EQ(static_cast<int>(Task<>::RunParallel), 1);
    EXPECT_EQ(static_cast<int>(Task<>::Ignore), 2);
}

TYPED_TEST_P(TaskBehaviour, RunReturnsTheTaskAndRunsTheFirstStepInside) {
    for (RetriggerBehaviour b : kAll) {
        this->log.clear();
        // Starts the letters again, so the first routine is named a in each pass.
        this->made = 0;
        auto task = this->Make(b, 3);
        EXPECT_EQ(&task.Run(), &task);
        // No frame has passed yet, so this line can only come from inside Run.
        EXPECT_EQ(this->log, (Lines{"a:0"}));
        EXPECT_TRUE(task.IsRunning());
        task.Stop();
    }
}

TYPED_TEST_P(TaskBehaviour, RoutineThatNeverYieldsEndsInsideRunAndNotifiesBeforeItReturns) {
    for (RetriggerBehaviour b : kAll) {
        this->finished = 0;
        // A routine of one step ends without yielding, so the notification has to arrive with no
        // frame driven at all.
        auto task = this->Make(b, 1);
        task.Run();
        EXPECT_EQ(this->finished, 1) << static_cast<int>(b);
        EXPECT_FALSE(task.IsRunning()) << static_cast<int>(b);
    }
}

TYPED_TEST_P(TaskBehaviour, StopNeverNotifiesAndIsHarmlessBeforeAnyRun) {
    for (RetriggerBehaviour b : kAll) {
        this->finished = 0;
        auto task = this->Make(b, 3);
        task.Stop();
        EXPECT_FALSE(task.IsRunning());
        task.Run();
        this->Frame();
        task.Stop();
        EXPECT_FALSE(task.IsRunning());
        // The routine had one step left, so five frames would be enough to finish it and notify if
        // it were still running.
        this->Frames(5);
        EXPECT_EQ(this->finished, 0) << static_cast<int>(b);
    }
}

TYPED_TEST_P(TaskBehaviour, NotificationFiresOncePerRoutineThatReachesItsEnd) {
    for (RetriggerBehaviour b : kAll) {
        this->finished = 0;
        auto task = this->Make(b, 2);
        task.Run();
        // The routine ends in the first of these frames; the other four would reveal a second
        // notification.
        this->Frames(5);
        EXPECT_EQ(this->finished, 1) << static_cast<int>(b);
        EXPECT_FALSE(task.IsRunning());
    }
}

TYPED_TEST_P(TaskBehaviour, RestartCutsTheRunningRoutineAndStartsTheNewOneAtOnce) {
    auto task = this->Make(RetriggerBehaviour::Restart, 3);
    task.Run();
    this->Frame();
    // a has taken two of its three steps. b takes its first inside this Run, before any further
    // frame, and a:2 is never logged.
    task.Run();
    EXPECT_EQ(this->log, (Lines{"a:0", "a:1", "b:0"}));
    this->Frames(5);
    EXPECT_EQ(this->log, (Lines{"a:0", "a:1", "b:0", "b:1", "b:2"}));
    EXPECT_EQ(this->finished, 1) << "only b reached its end";
}

TYPED_TEST_P(TaskBehaviour, RestartAfterStopDiscardsTheStoppedRoutine) {
    auto task = this->Make(RetriggerBehaviour::Restart, 3);
    task.Run();
    task.Stop();
    task.Run();
    this->Frames(5);
    // The stopped a does not come back. Under RunParallel it would continue, as a later test
    // shows.
    EXPECT_EQ(this->log, (Lines{"a:0", "b:0", "b:1", "b:2"}));
}

TYPED_TEST_P(TaskBehaviour, IgnoreDropsASecondRunWithoutEverSteppingIt) {
    auto task = this->Make(RetriggerBehaviour::Ignore, 3);
    task.Run();
    task.Run();
    // b was made but never stepped, so the log holds only a's lines and a single notification
    // arrives.
    EXPECT_EQ(this->made, 2) << "Run always asks the source";
    this->Frames(5);
    EXPECT_EQ(this->log, (Lines{"a:0", "a:1", "a:2"}));
    EXPECT_EQ(this->finished, 1);
}

TYPED_TEST_P(TaskBehaviour, IgnoreAfterStopStartsAfreshAndDiscardsTheStoppedRoutine) {
    auto task = this->Make(RetriggerBehaviour::Ignore, 3);
    task.Run();
    this->Frame();
    task.Stop();
    // Without the Stop this Run would be dropped because a was still running; after it, b is
    // accepted and a stays at its second step.
    task.Run();
    this->Frames(5);
    EXPECT_EQ(this->log, (Lines{"a:0", "a:1", "b:0", "b:1", "b:2"}));
}

TYPED_TEST_P(TaskBehaviour, NotificationUnderIgnoreMayRunAgain) {
    using R = typename TypeParam::Routine;
    int repeats = 0;
    // Declared empty first, so that the notification can refer to the task it belongs to.
    std::optional<Task<>> task;
    task.emplace(
        this->world.target, [this] { return Steps<R>(&this->log, "r", 2); }, Task<>::Ignore,
        [&] {
            // The task must already count as idle when it notifies, otherwise Ignore would drop
            // the Run on the next line.
            EXPECT_FALSE(task->IsRunning());
            // The calls raise repeats to 1, 2 and 3, and only the first two run again: three
            // rounds including the outer Run.
            if (++repeats < 3) task->Run();
        });
    task->Run();
    // A round of two steps ends one frame after its Run, so three frames would do; the rest show
    // that nothing more follows.
    this->Frames(10);
    EXPECT_EQ(repeats, 3);
    EXPECT_EQ(this->log, (Lines{"r:0", "r:1", "r:0", "r:1", "r:0", "r:1"}));
}

TYPED_TEST_P(TaskBehaviour, NotificationChainingWithinTheFirstStep) {
    // Each routine ends in its first step; the notification starts the next one from inside
    // the Run that started the previous.
    using R = typename TypeParam::Routine;
    int repeats = 0;
    std::optional<Task<>> task;
    for (RetriggerBehaviour b : kAll) {
        repeats = 0;
        this->log.clear();
        // emplace destroys the task of the previous behaviour before it builds the next one.
        task.emplace(
            this->world.target, [this] { return Steps<R>(&this->log, "q", 1); }, b,
            [&] {
                // These calls nest: Run steps q, q ends, the notification calls Run again. All
                // four rounds finish before the outermost Run returns, so no frame is driven, and
                // even Ignore must accept a Run made while an earlier one is still on the stack.
                if (++repeats < 4) task->Run();
            });
        task->Run();
        EXPECT_EQ(repeats, 4) << static_cast<int>(b);
        EXPECT_EQ(this->log.size(), 4u);
        EXPECT_FALSE(task->IsRunning());
    }
}

TYPED_TEST_P(TaskBehaviour, ParallelRunRunStopRunContinuesTheStoppedOnes) {
    auto task = this->Make(RetriggerBehaviour::RunParallel, 4);
    task.Run();
    this->Frame();  // a:1
    task.Run();
    this->Frame();  // a:2, b:1
    task.Stop();
    EXPECT_FALSE(task.IsRunning());
    this->Frame();  // nothing runs
    task.Run();     // a and b continue from where they stopped, c starts
    // The stopped routines take their next step inside this Run, in the order they were started
    // and before the new one. a reaches its fourth and last step here, so b and c alone keep the
    // task running.
    EXPECT_EQ(this->log, (Lines{"a:0", "a:1", "b:0", "a:2", "b:1", "a:3", "b:2", "c:0"}));
    EXPECT_TRUE(task.IsRunning());
    this->Frames(5);
    EXPECT_EQ(this->finished, 3);
    EXPECT_FALSE(task.IsRunning());
}

TYPED_TEST_P(TaskBehaviour, ParallelFinishedRoutinesLeaveTheListAndDoNotCount) {
    using R = typename TypeParam::Routine;
    int steps = 1;
    // The source captures steps by reference, so the value at the moment of Run decides both the
    // name and the length of the routine.
    Task<> task(
        this->world.target, [&] { return Steps<R>(&this->log, "p" + std::to_string(steps), steps); },
        Task<>::RunParallel, [&] { ++this->finished; });
    task.Run();  // ends at once
    steps = 3;
    task.Run();
    EXPECT_TRUE(task.IsRunning());
    task.Stop();
    EXPECT_FALSE(task.IsRunning());
    steps = 2;
    task.Run();  // p3 continues, p2 starts; the finished p1 is not restarted
    // p3 was stopped after its first step and goes on with its second, ahead of p2. p1 had already
    // ended, so it appears once.
    EXPECT_EQ(this->log, (Lines{"p1:0", "p3:0", "p3:1", "p2:0"}));
    this->Frames(5);
    // One notification each for p1, p3 and p2; the stop in between adds none.
    EXPECT_EQ(this->finished, 3);
}

TYPED_TEST_P(TaskBehaviour, ParallelStoppedWaitIsAbandonedOnResume) {
    using R = typename TypeParam::Routine;
    Task<> task(
        this->world.target, [this] { return WaitAround<R>(&this->log, "w"); }, Task<>::RunParallel);
    task.Run();
    this->Frame();
    task.Stop();
    task.Run();  // w continues after its wait at once, a new w starts waiting
    // Only 0.1 s of the 10 s had passed. On resuming, the routine itself is stepped rather than
    // its wait, so w:after appears within Run, followed by the first line of the new routine.
    EXPECT_EQ(this->log, (Lines{"w:before", "w:after", "w:before"}));
}

TYPED_TEST_P(TaskBehaviour, TaskWithArgumentUnderIgnoreDropsTheArgumentToo) {
    using R = typename TypeParam::Routine;
    Task<std::string> task(
        this->world.target, [this](std::string name) { return Steps<R>(&this->log, name, 2); },
        Task<>::Ignore);
    EXPECT_EQ(&task.Run("first"), &task);
    // Dropped for good: "second" is not kept for when "first" ends, as the log after three frames
    // shows.
    task.Run("second");
    this->Frames(3);
    EXPECT_EQ(this->log, (Lines{"first:0", "first:1"}));
    // The first routine has ended by now, so the same task accepts a new argument.
    task.Run("third");
    EXPECT_EQ(this->log.back(), "third:0");
}

TYPED_TEST_P(TaskBehaviour, TaskCanRunAWaitDirectly) {
    // The source may return the wait by value or as a shared pointer, and both must time and
    // notify alike.
    for (bool shared : {false, true}) {
        this->finished = 0;
        auto byValue = [] { return Orv::CustomYields::Wait(0.25f); };
        auto sharedWait = [] { return std::make_shared<Orv::CustomYields::Wait>(0.25f); };
        std::optional<Task<>> task;
        // The two sources are lambdas of different types, so the choice needs two emplace calls
        // rather than one conditional argument.
        if (shared)
            task.emplace(this->world.target, sharedWait, Task<>::Restart, [this] { ++this->finished; });
        else
            task.emplace(this->world.target, byValue, Task<>::Restart, [this] { ++this->finished; });
        task->Run();
        // One frame gives 0.1 s, short of the 0.25 s; the two further frames bring it to 0.3 s,
        // past the end.
        this->Frame();
        EXPECT_EQ(this->finished, 0) << shared;
        this->Frame();
        this->Frame();
        EXPECT_EQ(this->finished, 1) << shared;
        EXPECT_FALSE(task->IsRunning());
    }
}

TYPED_TEST_P(TaskBehaviour, DestroyedHostStartsNothingAndKeepsCountingTheRunningRoutine) {
    auto task = this->Make(RetriggerBehaviour::Restart, 5);
    task.Run();
    this->world.DestroyHost();
    this->Frame();
    // The host no longer steps the routine, but the task is not told of that and goes on reporting
    // it as running.
    EXPECT_TRUE(task.IsRunning());
    task.Stop();
    EXPECT_TRUE(task.IsRunning()) << "a destroyed host keeps the handle";
    task.Run();
    // b is made but not started, so neither its first line nor a notification appears.
    EXPECT_EQ(this->made, 2) << "the source is still asked";
    EXPECT_EQ(this->log, (Lines{"a:0"}));
    EXPECT_EQ(this->finished, 0);
}

TYPED_TEST_P(TaskBehaviour, DestroyedTaskLeavesNoRoutineBehind) {
    std::optional<Task<>> task;
    // The task is moved into the optional before its first Run. Its callbacks capture the fixture,
    // not the task, so the move does not disturb them.
    task.emplace(this->Make(RetriggerBehaviour::RunParallel, 5));
    task->Run();
    task->Run();
    EXPECT_EQ(this->world.RunningRoutineCount(), 2u);
    // Destroying the task must stop both parallel routines on the host. Otherwise the frames below
    // would go on logging a:1 and b:1.
    task.reset();
    EXPECT_EQ(this->world.RunningRoutineCount(), 0u);
    this->Frames(3);
    EXPECT_EQ(this->log, (Lines{"a:0", "b:0"}));
}

TYPED_TEST_P(TaskBehaviour, RoutineStoppingItsOwnTaskInItsFirstStepStops) {
    using R = typename TypeParam::Routine;
    std::optional<Task<>> task;
    task.emplace(
        this->world.target, [&] { return StopsItsTask<R>(&this->log, &task); }, Task<>::Restart);
    // Stop is called from inside this Run, while the host is still taking the routine's first
    // step, and it must still hold once Run has returned.
    task->Run();
    EXPECT_FALSE(task->IsRunning());
    // If the routine were still alive, this frame would log s:1.
    this->Frame();
    EXPECT_EQ(this->log, (Lines{"s:0"}));
}

TYPED_TEST_P(TaskBehaviour, SourceWithoutRoutineIsANullReference) {
    using NoRoutine = typename TypeParam::NoRoutine;
    // Two ways to have no routine: no source at all, and a source that returns an empty pointer.
    // Both tasks can be built, and the error comes only from Run.
    Task<> empty(this->world.target, nullptr, Task<>::Restart);
    EXPECT_THROW(empty.Run(), Orv::Tasks::NullReferenceError);
    Task<> none(
        this->world.target, [] { return NoRoutine(); }, Task<>::Ignore);
    EXPECT_THROW(none.Run(), Orv::Tasks::NullReferenceError);
}

// GoogleTest requires each TYPED_TEST_P of the suite to be named here, so a new test must be added
// to this list. The suite runs only where INSTANTIATE_TYPED_TEST_SUITE_P supplies a world type.
REGISTER_TYPED_TEST_SUITE_P(
    TaskBehaviour, BehaviourIsCheckedBeforeTheHost, BehaviourConstantsOnTheTaskType,
    RunReturnsTheTaskAndRunsTheFirstStepInside, RoutineThatNeverYieldsEndsInsideRunAndNotifiesBeforeItReturns,
    StopNeverNotifiesAndIsHarmlessBeforeAnyRun, NotificationFiresOncePerRoutineThatReachesItsEnd,
    RestartCutsTheRunningRoutineAndStartsTheNewOneAtOnce, RestartAfterStopDiscardsTheStoppedRoutine,
    IgnoreDropsASecondRunWithoutEverSteppingIt, IgnoreAfterStopStartsAfreshAndDiscardsTheStoppedRoutine,
    NotificationUnderIgnoreMayRunAgain, NotificationChainingWithinTheFirstStep,
    ParallelRunRunStopRunContinuesTheStoppedOnes, ParallelFinishedRoutinesLeaveTheListAndDoNotCount,
    ParallelStoppedWaitIsAbandonedOnResume, TaskWithArgumentUnderIgnoreDropsTheArgumentToo,
    TaskCanRunAWaitDirectly, DestroyedHostStartsNothingAndKeepsCountingTheRunningRoutine,
    DestroyedTaskLeavesNoRoutineBehind, RoutineStoppingItsOwnTaskInItsFirstStepStops,
    SourceWithoutRoutineIsANullReference);

}  // namespace task_behaviour

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/routines/Routine.h"
#include "libs/Orv.CustomYields/Wait.h"
#include "libs/Orv.Tasks/Errors.h"
#include "libs/Orv.Tasks/Routine.h"
#include "libs/Orv.Tasks/Task.h"

using Orv::Tasks::RetriggerBehaviour;
using Orv::Tasks::Task;

namespace {

struct Host : Engine::Component {};

using Lines = std::vector<std::string>;

// Logs "name:i" at each step i and yields for the next frame; ends after `steps` steps
// (so a routine of 1 step ends inside its first step, without ever yielding).
Engine::Routine Steps(Lines* log, std::string name, int steps) {
    for (int i = 0; i < steps; ++i) {
        log->push_back(name + ":" + std::to_string(i));
        if (i + 1 < steps) co_yield nullptr;
    }
}

Engine::Routine WaitAround(Lines* log, std::string name) {
    log->push_back(name + ":before");
    co_yield std::make_shared<Orv::CustomYields::Wait>(10.0f);
    log->push_back(name + ":after");
    co_yield nullptr;
}

Engine::Routine StopsItsTask(Lines* log, std::optional<Task<>>* task) {
    log->push_back("s:0");
    (*task)->Stop();
    co_yield nullptr;
    log->push_back("s:1");
}

class TaskTest : public ::testing::Test {
  protected:
    Engine::Runtime rt;
    Engine::Scene& scene = rt.CreateScene("T");
    Host* host = Engine::GameObject::Create("host", &scene)->AddComponent<Host>();
    Lines log;
    int made = 0;
    int finished = 0;

    // A task whose routines are named a, b, c... in the order the source makes them.
    Task<> Make(RetriggerBehaviour behaviour, int steps) {
        return Task<>(
            host,
            [this, steps] {
                std::string name(1, static_cast<char>('a' + made++));
                return Steps(&log, name, steps);
            },
            behaviour, [this] { ++finished; });
    }
    void Frame() { rt.Tick(0.1f); }
};

const RetriggerBehaviour kAll[] = {RetriggerBehaviour::Restart, RetriggerBehaviour::RunParallel,
                                   RetriggerBehaviour::Ignore};

}  // namespace

TEST_F(TaskTest, BehaviourIsCheckedBeforeTheHost) {
    auto make = [](Engine::Component* target, RetriggerBehaviour b) {
        return Task<>(
            target, [] { return Engine::EnumeratorPtr(); }, b);
    };
    try {
        make(nullptr, static_cast<RetriggerBehaviour>(3));
        FAIL() << "no error";
    } catch (const Orv::Tasks::ArgumentOutOfRangeError& e) {
        EXPECT_STREQ(e.what(), "");
    }
    EXPECT_THROW(make(host, static_cast<RetriggerBehaviour>(-1)), Orv::Tasks::ArgumentOutOfRangeError);
    for (RetriggerBehaviour b : kAll) {
        try {
            make(nullptr, b);
            FAIL() << "no error";
        } catch (const Orv::Tasks::NullReferenceError& e) {
            EXPECT_STREQ(e.what(), "target must not be null");
        }
    }
    EXPECT_THROW((Task<int>(
                     nullptr, [](int) { return Engine::EnumeratorPtr(); }, RetriggerBehaviour::Ignore)),
                 Orv::Tasks::NullReferenceError);
}

TEST_F(TaskTest, RoutineWithoutHostNamesTarget) {
    try {
        Orv::Tasks::Routine routine(Engine::Ref<Engine::Component>(), Engine::Share(Steps(&log, "x", 1)),
                                    nullptr);
        FAIL() << "no error";
    } catch (const Orv::Tasks::ArgumentNullError& e) {
        EXPECT_EQ(e.ParamName(), "target");
    }
}

TEST_F(TaskTest, BehaviourConstantsOnTheTaskType) {
    EXPECT_EQ(static_cast<int>(Task<>::Restart), 0);
    EXPECT_EQ(static_cast<int>(Task<>::RunParallel), 1);
    EXPECT_EQ(static_cast<int>(Task<>::Ignore), 2);
}

TEST_F(TaskTest, RunReturnsTheTaskAndRunsTheFirstStepInside) {
    for (RetriggerBehaviour b : kAll) {
        log.clear();
        made = 0;
        auto task = Make(b, 3);
        EXPECT_EQ(&task.Run(), &task);
        EXPECT_EQ(log, (Lines{"a:0"}));
        EXPECT_TRUE(task.IsRunning());
        task.Stop();
    }
}

TEST_F(TaskTest, RoutineThatNeverYieldsEndsInsideRunAndNotifiesBeforeItReturns) {
    for (RetriggerBehaviour b : kAll) {
        finished = 0;
        auto task = Make(b, 1);
        task.Run();
        EXPECT_EQ(finished, 1) << static_cast<int>(b);
        EXPECT_FALSE(task.IsRunning()) << static_cast<int>(b);
    }
}

TEST_F(TaskTest, StopNeverNotifiesAndIsHarmlessBeforeAnyRun) {
    for (RetriggerBehaviour b : kAll) {
        finished = 0;
        auto task = Make(b, 3);
        task.Stop();
        EXPECT_FALSE(task.IsRunning());
        task.Run();
        Frame();
        task.Stop();
        EXPECT_FALSE(task.IsRunning());
        for (int i = 0; i < 5; ++i) Frame();
        EXPECT_EQ(finished, 0) << static_cast<int>(b);
    }
}

TEST_F(TaskTest, NotificationFiresOncePerRoutineThatReachesItsEnd) {
    for (RetriggerBehaviour b : kAll) {
        finished = 0;
        auto task = Make(b, 2);
        task.Run();
        for (int i = 0; i < 5; ++i) Frame();
        EXPECT_EQ(finished, 1) << static_cast<int>(b);
        EXPECT_FALSE(task.IsRunning());
    }
}

TEST_F(TaskTest, RestartCutsTheRunningRoutineAndStartsTheNewOneAtOnce) {
    auto task = Make(RetriggerBehaviour::Restart, 3);
    task.Run();
    Frame();
    task.Run();
    EXPECT_EQ(log, (Lines{"a:0", "a:1", "b:0"}));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(log, (Lines{"a:0", "a:1", "b:0", "b:1", "b:2"}));
    EXPECT_EQ(finished, 1) << "only b reached its end";
}

TEST_F(TaskTest, RestartAfterStopDiscardsTheStoppedRoutine) {
    auto task = Make(RetriggerBehaviour::Restart, 3);
    task.Run();
    task.Stop();
    task.Run();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(log, (Lines{"a:0", "b:0", "b:1", "b:2"}));
}

TEST_F(TaskTest, IgnoreDropsASecondRunWithoutEverSteppingIt) {
    auto task = Make(RetriggerBehaviour::Ignore, 3);
    task.Run();
    task.Run();
    EXPECT_EQ(made, 2) << "Run always asks the source";
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(log, (Lines{"a:0", "a:1", "a:2"}));
    EXPECT_EQ(finished, 1);
}

TEST_F(TaskTest, IgnoreAfterStopStartsAfreshAndDiscardsTheStoppedRoutine) {
    auto task = Make(RetriggerBehaviour::Ignore, 3);
    task.Run();
    Frame();
    task.Stop();
    task.Run();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(log, (Lines{"a:0", "a:1", "b:0", "b:1", "b:2"}));
}

TEST_F(TaskTest, NotificationUnderIgnoreMayRunAgain) {
    int repeats = 0;
    std::optional<Task<>> task;
    task.emplace(
        host, [this] { return Steps(&log, "r", 2); }, Task<>::Ignore,
        [&] {
            EXPECT_FALSE(task->IsRunning());
            if (++repeats < 3) task->Run();
        });
    task->Run();
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(repeats, 3);
    EXPECT_EQ(log, (Lines{"r:0", "r:1", "r:0", "r:1", "r:0", "r:1"}));
}

TEST_F(TaskTest, NotificationChainingWithinTheFirstStep) {
    // Each routine ends in its first step; the notification starts the next one from inside
    // the Run that started the previous.
    int repeats = 0;
    std::optional<Task<>> task;
    for (RetriggerBehaviour b : kAll) {
        repeats = 0;
        log.clear();
        task.emplace(
            host, [this] { return Steps(&log, "q", 1); }, b,
            [&] {
                if (++repeats < 4) task->Run();
            });
        task->Run();
        EXPECT_EQ(repeats, 4) << static_cast<int>(b);
        EXPECT_EQ(log.size(), 4u);
        EXPECT_FALSE(task->IsRunning());
    }
}

TEST_F(TaskTest, ParallelRunRunStopRunContinuesTheStoppedOnes) {
    auto task = Make(RetriggerBehaviour::RunParallel, 4);
    task.Run();
    Frame();  // a:1
    task.Run();
    Frame();  // a:2, b:1
    task.Stop();
    EXPECT_FALSE(task.IsRunning());
    Frame();     // nothing runs
    task.Run();  // a and b continue from where they stopped, c starts
    EXPECT_EQ(log, (Lines{"a:0", "a:1", "b:0", "a:2", "b:1", "a:3", "b:2", "c:0"}));
    EXPECT_TRUE(task.IsRunning());
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(finished, 3);
    EXPECT_FALSE(task.IsRunning());
}

TEST_F(TaskTest, ParallelFinishedRoutinesLeaveTheListAndDoNotCount) {
    int steps = 1;
    Task<> task(
        host, [&] { return Steps(&log, "p" + std::to_string(steps), steps); }, Task<>::RunParallel,
        [&] { ++finished; });
    task.Run();  // ends at once
    steps = 3;
    task.Run();
    EXPECT_TRUE(task.IsRunning());
    task.Stop();
    EXPECT_FALSE(task.IsRunning());
    steps = 2;
    task.Run();  // p3 continues, p2 starts; the finished p1 is not restarted
    EXPECT_EQ(log, (Lines{"p1:0", "p3:0", "p3:1", "p2:0"}));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(finished, 3);
}

TEST_F(TaskTest, ParallelStoppedWaitIsAbandonedOnResume) {
    Task<> task(
        host, [this] { return WaitAround(&log, "w"); }, Task<>::RunParallel);
    task.Run();
    Frame();
    task.Stop();
    task.Run();  // w continues after its wait at once, a new w starts waiting
    EXPECT_EQ(log, (Lines{"w:before", "w:after", "w:before"}));
}

TEST_F(TaskTest, TaskWithArgumentUnderIgnoreDropsTheArgumentToo) {
    Task<std::string> task(
        host, [this](std::string name) { return Steps(&log, name, 2); }, Task<>::Ignore);
    EXPECT_EQ(&task.Run("first"), &task);
    task.Run("second");
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(log, (Lines{"first:0", "first:1"}));
    task.Run("third");
    EXPECT_EQ(log.back(), "third:0");
}

TEST_F(TaskTest, TaskCanRunAWaitDirectly) {
    Task<> task(
        host, [] { return Orv::CustomYields::Wait(0.25f); }, Task<>::Restart, [this] { ++finished; });
    task.Run();
    Frame();
    EXPECT_EQ(finished, 0);
    Frame();
    Frame();
    EXPECT_EQ(finished, 1);
}

TEST_F(TaskTest, DestroyedHostStartsNothingAndKeepsCountingTheRunningRoutine) {
    auto task = Make(RetriggerBehaviour::Restart, 5);
    task.Run();
    Engine::Destroy(host->gameObject());
    Frame();  // freed at the end of this frame
    EXPECT_TRUE(task.IsRunning());
    task.Stop();
    EXPECT_TRUE(task.IsRunning()) << "a destroyed host keeps the handle";
    task.Run();
    EXPECT_EQ(made, 2) << "the source is still asked";
    EXPECT_EQ(log, (Lines{"a:0"}));
    EXPECT_EQ(finished, 0);
}

TEST_F(TaskTest, DestroyedTaskLeavesNoRoutineBehind) {
    std::optional<Task<>> task;
    task.emplace(Make(RetriggerBehaviour::RunParallel, 5));
    task->Run();
    task->Run();
    EXPECT_EQ(rt.RunningRoutineCount(), 2u);
    task.reset();
    EXPECT_EQ(rt.RunningRoutineCount(), 0u);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(log, (Lines{"a:0", "b:0"}));
}

TEST_F(TaskTest, RoutineStoppingItsOwnTaskInItsFirstStepStops) {
    std::optional<Task<>> task;
    task.emplace(
        host, [&] { return StopsItsTask(&log, &task); }, Task<>::Restart);
    task->Run();
    EXPECT_FALSE(task->IsRunning());
    Frame();
    EXPECT_EQ(log, (Lines{"s:0"}));
}

TEST_F(TaskTest, SourceWithoutRoutineIsANullReference) {
    Task<> empty(host, nullptr, Task<>::Restart);
    EXPECT_THROW(empty.Run(), Orv::Tasks::NullReferenceError);
    Task<> none(
        host, [] { return Engine::EnumeratorPtr(); }, Task<>::Ignore);
    EXPECT_THROW(none.Run(), Orv::Tasks::NullReferenceError);
}

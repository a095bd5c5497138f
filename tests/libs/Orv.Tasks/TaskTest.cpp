#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "libs/Orv.Tasks/Errors.h"
#include "libs/Orv.Tasks/Routine.h"
#include "libs/Orv.Tasks/Task.h"
#include "tests/libs/Orv.CustomYields/FakeClock.h"
#include "tests/libs/Orv.Tasks/FakeHost.h"
#include "tests/libs/Orv.Tasks/TaskBehaviour.h"

using Orv::Tasks::Task;
using task_behaviour::Lines;
using task_behaviour::Steps;

namespace {

// The library on its own: the test host and a clock set by hand.
struct FakeWorld {
    using Routine = fake::Routine;
    using NoRoutine = Orv::Tasks::EnumeratorPtr;

    std::shared_ptr<fake::Host> host = std::make_shared<fake::Host>();
    std::shared_ptr<Orv::Tasks::IRoutineHost> target = host;
    InstalledFakeClock clock;

    static std::shared_ptr<Orv::Tasks::IRoutineHost> Null() { return nullptr; }
    void Frame() {
        clock->unscaled = 0.1f;
        host->Frame();
    }
    void DestroyHost() { host->Destroy(); }
    std::size_t RunningRoutineCount() const { return host->RunningRoutineCount(); }
};

// A wait that counts its tests and lasts `frames` of them.
struct CountingWait final : Orv::Tasks::IEnumerator {
    explicit CountingWait(int frames) : frames(frames) {}
    bool MoveNext() override { return ++tests < frames; }
    int frames;
    int tests = 0;
};

fake::Routine WaitOn(std::shared_ptr<CountingWait> wait, Lines* log) {
    log->push_back("before");
    co_yield wait;
    log->push_back("after");
}

}  // namespace

namespace task_behaviour {
INSTANTIATE_TYPED_TEST_SUITE_P(OnTestHost, TaskBehaviour, FakeWorld);
}

TEST(Routine, WithoutHostNamesTarget) {
    Lines log;
    try {
        Orv::Tasks::Routine routine(
            nullptr, std::make_shared<fake::Routine>(Steps<fake::Routine>(&log, "x", 1)), nullptr);
        FAIL() << "no error";
    } catch (const Orv::Tasks::ArgumentNullError& e) {
        EXPECT_EQ(e.ParamName(), "target");
    }
    EXPECT_TRUE(log.empty());
}

// The host's scheduler is handed what the routine yielded, not a copy or a wrapper, and it alone
// steps it: the wait sees exactly one test per frame.
TEST(Routine, YieldsReachTheSchedulerUnchanged) {
    FakeWorld world;
    Lines log;
    auto wait = std::make_shared<CountingWait>(3);
    Task<> task(
        world.target, [&] { return WaitOn(wait, &log); }, Task<>::Ignore);
    task.Run();
    EXPECT_EQ(wait->tests, 1) << "a newly yielded wait is tested in the step that yields it";
    world.Frame();
    EXPECT_EQ(wait->tests, 2);
    EXPECT_EQ(log, (Lines{"before"}));
    world.Frame();
    EXPECT_EQ(wait->tests, 3);
    EXPECT_EQ(log, (Lines{"before", "after"}));
    EXPECT_FALSE(task.IsRunning());
}

// Once its host is destroyed, a task never calls into it again: not to start, not to stop, not
// when the task itself goes away with a routine still counted as running.
TEST(Routine, DestroyedHostIsNeverCalledAgain) {
    for (auto behaviour : task_behaviour::kAll) {
        FakeWorld world;
        Lines log;
        {
            Task<> task(
                world.target, [&] { return Steps<fake::Routine>(&log, "a", 5); }, behaviour);
            task.Run();
            task.Run();
            world.DestroyHost();
            const int starts = world.host->starts, stops = world.host->stops;
            task.Run();
            task.Stop();
            world.Frame();
            EXPECT_EQ(world.host->starts, starts) << static_cast<int>(behaviour);
            EXPECT_EQ(world.host->stops, stops) << static_cast<int>(behaviour);
        }
        EXPECT_EQ(world.host->RunningRoutineCount(), 0u);
    }
}

// The adapters' forms of a routine source: an EnumeratorPtr, an IEnumerator by value, a
// step-only routine by value or shared.
TEST(RoutineSource, AcceptsEveryRoutineForm) {
    // Two steps each; `steps` counts the steps of all of them.
    struct ByValue final : Orv::Tasks::IEnumerator {
        int* steps;
        int own = 0;
        explicit ByValue(int* s) : steps(s) {}
        bool MoveNext() override { return ++*steps, ++own < 2; }
    };
    struct StepOnly {
        int* steps;
        int own = 0;
        bool MoveNext() { return ++*steps, ++own < 2; }
    };
    FakeWorld world;
    int steps = 0;
    int finished = 0;
    auto done = [&] { ++finished; };
    Task<> pointer(
        world.target, [&]() -> Orv::Tasks::EnumeratorPtr { return std::make_shared<ByValue>(&steps); },
        Task<>::Restart, done);
    Task<> value(
        world.target, [&] { return ByValue(&steps); }, Task<>::Restart, done);
    Task<> stepOnly(
        world.target, [&] { return StepOnly{&steps}; }, Task<>::Restart, done);
    Task<> sharedStepOnly(
        world.target, [&] { return std::make_shared<StepOnly>(StepOnly{&steps}); }, Task<>::Restart, done);
    for (Task<>* task : {&pointer, &value, &stepOnly, &sharedStepOnly}) {
        task->Run();
        EXPECT_TRUE(task->IsRunning());
    }
    EXPECT_EQ(steps, 4);
    world.Frame();
    EXPECT_EQ(steps, 8);
    EXPECT_EQ(finished, 4);
    Task<> none(
        world.target, [] { return std::shared_ptr<StepOnly>(); }, Task<>::Restart);
    EXPECT_THROW(none.Run(), Orv::Tasks::NullReferenceError);
}

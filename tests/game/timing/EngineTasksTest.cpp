#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/routines/Routine.h"
#include "game/timing/EngineTasks.h"
#include "game/timing/TimingModule.h"
#include "libs/Orv.CustomYields/FrameClock.h"
#include "libs/Orv.CustomYields/Lerp.h"
#include "libs/Orv.CustomYields/Wait.h"
#include "tests/ModuleSetup.h"
#include "tests/libs/Orv.Tasks/TaskBehaviour.h"

using Orv::CustomYields::Lerp;
using Orv::CustomYields::Wait;
using Orv::Tasks::Task;
using task_behaviour::Lines;

[[maybe_unused]] const bool modules = RegisterBeforeTests([] { RegisterTimingModule(); });

namespace {

struct Host : Engine::Component {};

// The engine's components and scheduler, through the game's binding.
struct EngineWorld {
    using Routine = Engine::Routine;
    using NoRoutine = Engine::EnumeratorPtr;

    Engine::Runtime rt;
    Engine::Scene& scene = rt.CreateScene("T");
    Host* target = Engine::GameObject::Create("host", &scene)->AddComponent<Host>();

    static Engine::Component* Null() { return nullptr; }
    void Frame() { rt.Tick(0.1f); }
    void DestroyHost() { Engine::Destroy(target->gameObject()); }
    std::size_t RunningRoutineCount() const { return rt.RunningRoutineCount(); }
};

// An engine wait that counts its tests and lasts `frames` of them.
struct CountingWait final : Engine::Enumerator {
    explicit CountingWait(int frames) : frames(frames) {}
    bool MoveNext() override { return ++tests < frames; }
    int frames;
    int tests = 0;
};

Engine::Routine WaitOn(std::shared_ptr<Engine::Enumerator> wait, Lines* log) {
    log->push_back("before");
    co_yield wait;
    log->push_back("after");
}

Engine::Routine WaitThenMark(std::shared_ptr<Orv::CustomYields::CustomYield> wait, bool* done) {
    co_yield wait;
    *done = true;
}

// Fades a value held by its host, the way a view fades its own colour.
struct Fader : Engine::Component {
    float value = 0;
    int finished = 0;
    Task<> fade{this, [this] { return Fade(); }, Task<>::Restart, [this] { ++finished; }};
    Engine::Routine Fade() {
        co_yield std::make_shared<Lerp>(1.0f, [this](float v) { value = v; });
    }
};

// Destroys its own object in the middle of its routine.
struct SelfDestroyer : Engine::Component {
    Lines* log = nullptr;
    Task<> run{this, [this] { return Run(); }, Task<>::Ignore};
    Engine::Routine Run() {
        log->push_back("first");
        co_yield nullptr;
        Engine::Destroy(gameObject());
        log->push_back("destroyed");
        co_yield nullptr;
        log->push_back("after");
    }
};

}  // namespace

namespace task_behaviour {
INSTANTIATE_TYPED_TEST_SUITE_P(OnComponents, TaskBehaviour, EngineWorld);
}

// The scheduler is handed the engine's own wait object, and it alone steps it: one test per
// frame, exactly as when the routine runs on the component without a task.
TEST(EngineTasks, YieldsReachTheSchedulerUnchanged) {
    EngineWorld world;
    Lines log;
    auto wait = std::make_shared<CountingWait>(3);
    Task<> task(
        world.target, [&] { return WaitOn(wait, &log); }, Task<>::Ignore);
    task.Run();
    EXPECT_EQ(wait->tests, 1);
    world.Frame();
    EXPECT_EQ(wait->tests, 2);
    EXPECT_EQ(log, (Lines{"before"}));
    world.Frame();
    EXPECT_EQ(wait->tests, 3);
    EXPECT_EQ(log, (Lines{"before", "after"}));
    EXPECT_FALSE(task.IsRunning());
}

TEST(EngineTasks, ConvertingBackGivesTheOriginalObject) {
    Lines log;
    Engine::EnumeratorPtr engine = Engine::Share(task_behaviour::Steps<Engine::Routine>(&log, "e", 2));
    EXPECT_EQ(ToEngineRoutine(ToTaskRoutine(engine)), engine);
    struct LibraryRoutine final : Orv::Tasks::IEnumerator {
        bool MoveNext() override { return false; }
    };
    Orv::Tasks::EnumeratorPtr library = std::make_shared<LibraryRoutine>();
    EXPECT_EQ(ToTaskRoutine(ToEngineRoutine(library)), library);
    EXPECT_EQ(ToTaskRoutine(nullptr), nullptr);
    EXPECT_EQ(ToEngineRoutine(nullptr), nullptr);
}

// The waits add up the engine's frame time: at time scale 0 scaled ones stand still.
TEST(EngineClock, TimeScaleZeroStopsScaledWaitsOnly) {
    EngineWorld world;
    Engine::Time::SetTimeScale(0);
    bool scaledWait = false, scaledLerp = false, unscaledWait = false, unscaledLerp = false;
    float lastUnscaled = -1;
    Host* host = world.target;
    host->StartRoutine(Engine::Share(WaitThenMark(std::make_shared<Wait>(0.5f, false), &scaledWait)));
    host->StartRoutine(Engine::Share(WaitThenMark(std::make_shared<Lerp>(0.5f, nullptr), &scaledLerp)));
    host->StartRoutine(Engine::Share(WaitThenMark(std::make_shared<Wait>(0.5f, true), &unscaledWait)));
    host->StartRoutine(Engine::Share(WaitThenMark(
        std::make_shared<Lerp>(0.5f, 0, 1, true, [&](float v) { lastUnscaled = v; }), &unscaledLerp)));
    for (int i = 0; i < 2; ++i) world.rt.Tick(0.25f);
    EXPECT_TRUE(unscaledWait);
    EXPECT_TRUE(unscaledLerp);
    EXPECT_EQ(lastUnscaled, 1.0f);
    for (int i = 0; i < 20; ++i) world.rt.Tick(0.25f);
    EXPECT_FALSE(scaledWait);
    EXPECT_FALSE(scaledLerp);
}

// A wait is a routine of its own on the engine too: run directly, it ends when its time is up.
TEST(EngineClock, WaitRunsAsARoutineOfItsOwn) {
    EngineWorld world;
    auto handle =
        world.target->StartRoutine(Engine::Share(std::make_shared<Wait>(0.5f)));  // first test at dt 0
    EXPECT_TRUE(handle);
    EXPECT_EQ(world.rt.RunningRoutineCount(), 1u);
    world.rt.Tick(0.25f);
    EXPECT_EQ(world.rt.RunningRoutineCount(), 1u);
    world.rt.Tick(0.25f);
    EXPECT_EQ(world.rt.RunningRoutineCount(), 0u);
}

TEST(EngineClock, RegisteringTwiceKeepsTheClock) {
    auto installed = Orv::CustomYields::GetFrameClock();
    ASSERT_NE(installed, nullptr);
    RegisterTimingModule();
    EXPECT_EQ(Orv::CustomYields::GetFrameClock(), installed);
}

// A task in a field of its host, the way the game writes them: the host's object is destroyed
// (or its scene unloaded) while the fade waits, and everything goes with it, nothing runs on.
TEST(EngineTasks, HostDestroyedWhileItsTaskWaitsLeavesNothingBehind) {
    for (bool unload : {false, true}) {
        EngineWorld world;
        Engine::Scene& scene = world.rt.CreateScene("Faders");
        auto* fader = Engine::GameObject::Create("fader", &scene)->AddComponent<Fader>();
        Engine::Ref<Fader> handle(fader);
        fader->fade.Run();
        world.Frame();
        world.Frame();
        EXPECT_NEAR(fader->value, 0.2f, 1e-5f);
        if (unload)
            world.rt.UnloadSceneAsync("Faders");
        else
            Engine::Destroy(fader->gameObject());
        for (int i = 0; i < 15; ++i) world.Frame();
        EXPECT_FALSE(handle) << unload;
        EXPECT_EQ(world.rt.RunningRoutineCount(), 0u) << unload;
    }
}

// A task whose host is destroyed from inside the task's own routine: the step ends, the routine
// is never stepped again, and the task (kept by someone else) stays safe to use.
TEST(EngineTasks, RoutineDestroyingItsHostStopsThere) {
    EngineWorld world;
    Lines log;
    auto* host = Engine::GameObject::Create("self", &world.scene)->AddComponent<SelfDestroyer>();
    host->log = &log;
    Engine::Ref<SelfDestroyer> handle(host);
    std::optional<Task<>> outside;
    outside.emplace(
        host, [&] { return task_behaviour::Steps<Engine::Routine>(&log, "o", 5); }, Task<>::Restart);
    host->run.Run();
    outside->Run();
    world.Frame();  // "destroyed"
    for (int i = 0; i < 5; ++i) world.Frame();
    EXPECT_FALSE(handle);
    EXPECT_EQ(log, (Lines{"first", "o:0", "destroyed"}));
    outside->Stop();
    EXPECT_TRUE(outside->IsRunning()) << "a destroyed host keeps the handle";
    outside->Run();
    EXPECT_EQ(log.size(), 3u) << "nothing starts on a destroyed host";
    outside.reset();
    EXPECT_EQ(world.rt.RunningRoutineCount(), 0u);
}

// Tasks started over and over, as play starts them (a worker dozing off, a strip turning over),
// cost no heap allocation once the routines' pools have grown: the coroutine frames, the task's
// runs and drivers, the scheduler's records and wrappers, and the waits made with
// MakeRoutineShared. Built with the counting operator new, so the count is measured.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "app/AllocationCounter.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/routines/Routine.h"
#include "engine/routines/RoutineMemory.h"
#include "game/timing/EngineTasks.h"
#include "game/timing/TimingModule.h"
#include "libs/Orv.CustomYields/Lerp.h"
#include "libs/Orv.CustomYields/Wait.h"
#include "tests/ModuleSetup.h"

using Orv::Tasks::Task;

[[maybe_unused]] const bool modules = RegisterBeforeTests([] { RegisterTimingModule(); });

namespace {

// A worker in small: a restartable sleep (a Lerp wait) and a one-off nod (a Wait, then a frame).
struct Sleeper : Engine::Component {
    float amount = 0;
    int nods = 0;
    Task<float> sleep{this, [this](float seconds) { return Sleep(seconds); }, Task<float>::Restart};
    Task<> nod{this, [this] { return Nod(); }, Task<>::Ignore};

    Engine::Routine Sleep(float seconds) {
        co_yield Engine::MakeRoutineShared<Orv::CustomYields::Lerp>(seconds, 0.0f, 1.0f,
                                                                    [this](float a) { amount = a; });
    }
    Engine::Routine Nod() {
        co_yield Engine::MakeRoutineShared<Orv::CustomYields::Wait>(0.2f);
        co_yield nullptr;
        ++nods;
    }
};

struct World {
    Engine::Runtime rt;
    Engine::Scene& scene = rt.CreateScene("T");
    Sleeper* a = Engine::GameObject::Create("a", &scene)->AddComponent<Sleeper>();
    Sleeper* b = Engine::GameObject::Create("b", &scene)->AddComponent<Sleeper>();
    void Frame() { rt.Tick(0.1f); }
};

// Some frames of play: sleeps started, restarted over a running one and left to end, nods.
void Play(World& w, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        w.a->sleep.Run(0.3f);
        w.Frame();
        w.a->sleep.Run(0.5f);  // restarts the one running
        w.b->nod.Run();
        w.b->sleep.Run(0.2f);
        for (int f = 0; f < 8; ++f) w.Frame();
    }
}

TEST(SteadyTasks, StartingTasksAgainAndAgainAllocatesNothingOnceWarm) {
    World w;
    Play(w, 3);  // the pools and lists grow to what this play needs at most
    const int nodsBefore = w.b->nods;
    AllocationCounter::Enable(true);
    const std::uint64_t before = AllocationCounter::Count();
    Play(w, 20);
    const std::uint64_t allocations = AllocationCounter::Count() - before;
    AllocationCounter::Enable(false);
    EXPECT_EQ(allocations, 0u);
    // The play did run: every nod ended, the last sleep did too.
    EXPECT_EQ(w.b->nods - nodsBefore, 20);
    EXPECT_FLOAT_EQ(w.a->amount, 1.0f);
    EXPECT_EQ(w.rt.RunningRoutineCount(), 0u);
}

}  // namespace

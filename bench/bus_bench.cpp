// Cost of the bus and of Task.Run next to the plainest thing that does the same job: a vector of
// std::function called in a loop. The bus pays for its snapshot (a count on the list, no copy
// unless a handler changes it), for finding the subscriptions of the sent type and its bases (one
// table look-up per type, a merge when several have subscriptions) and for one call per
// subscription; a task pays for its routine object, driver and scheduler record.
//
// BM_BusSendRatio and BM_BusSendToBaseRatio time the bus and the vector of std::function in
// alternating batches within one benchmark and report the ratio as the counter "bus/function"
// (the goal: at most 2 to the sent type, 2.5 to a base type, for 10 subscribers).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/routines/Routine.h"
#include "game/timing/EngineTasks.h"
#include "libs/Orv.EventBus/EventBus.h"

namespace {

using Orv::EventBus::Bases;

struct Msg : Orv::EventBus::IEventMessage {
    using EventBases = Bases<Msg>;
    int value = 1;
};
struct Family : Msg {
    using EventBases = Bases<Family, Msg>;
};
struct Loaded : Family {
    using EventBases = Bases<Loaded, Family>;
};
struct Unrelated : Msg {
    using EventBases = Bases<Unrelated, Msg>;
};

// All subscribers take the sent type.
void BM_BusSend(benchmark::State& state) {
    Orv::EventBus::EventBus bus;
    long sum = 0;
    for (int i = 0; i < state.range(0); ++i) bus.Subscribe<Loaded>([&sum](Loaded& m) { sum += m.value; });
    auto message = std::make_shared<Loaded>();
    for (auto _ : state) bus.Send(message);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BusSend)->Arg(1)->Arg(10)->Arg(100);

// Subscribers to the base Msg: found through the sent type's base list, once per send.
void BM_BusSendToBase(benchmark::State& state) {
    Orv::EventBus::EventBus bus;
    long sum = 0;
    for (int i = 0; i < state.range(0); ++i) bus.Subscribe<Msg>([&sum](Msg& m) { sum += m.value; });
    auto message = std::make_shared<Loaded>();
    for (auto _ : state) bus.Send(message);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BusSendToBase)->Arg(1)->Arg(10)->Arg(100);

// The game's shape: many subscriptions, few of them for the sent type.
void BM_BusSendOneOfMany(benchmark::State& state) {
    Orv::EventBus::EventBus bus;
    long sum = 0;
    for (int i = 0; i < state.range(0) - 1; ++i)
        bus.Subscribe<Unrelated>([&sum](Unrelated& m) { sum += m.value; });
    bus.Subscribe<Loaded>([&sum](Loaded& m) { sum += m.value; });
    auto message = std::make_shared<Loaded>();
    for (auto _ : state) bus.Send(message);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BusSendOneOfMany)->Arg(10)->Arg(100);

// A handler that subscribes during delivery forces the copy of the list that a Send normally skips.
void BM_BusSendWithChangeDuringDelivery(benchmark::State& state) {
    Orv::EventBus::EventBus bus;
    long sum = 0;
    for (int i = 0; i < state.range(0) - 1; ++i) bus.Subscribe<Loaded>([&sum](Loaded& m) { sum += m.value; });
    bus.Subscribe<Loaded>([&bus](Loaded&) { bus.Unsubscribe(bus.Subscribe<Unrelated>(nullptr)); });
    auto message = std::make_shared<Loaded>();
    for (auto _ : state) bus.Send(message);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BusSendWithChangeDuringDelivery)->Arg(10)->Arg(100);

// Baseline: the same handlers in a vector of std::function.
void BM_FunctionVector(benchmark::State& state) {
    std::vector<std::function<void(Loaded&)>> handlers;
    long sum = 0;
    for (int i = 0; i < state.range(0); ++i) handlers.push_back([&sum](Loaded& m) { sum += m.value; });
    auto message = std::make_shared<Loaded>();
    for (auto _ : state)
        for (auto& h : handlers) h(*message);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FunctionVector)->Arg(1)->Arg(10)->Arg(100);

// Alternating batches of a bus send and of the std::function loop over the same handlers, the
// clock read around each batch; the iteration time is the bus's, the ratio a counter.
// With two types subscribed, alternately, the bus merges their subscriptions back into order.
template <class Subscribed, class AlsoSubscribed = Subscribed>
void SendRatio(benchmark::State& state) {
    Orv::EventBus::EventBus bus;
    std::vector<std::function<void(Loaded&)>> handlers;
    long sum = 0;
    for (int i = 0; i < state.range(0); ++i) {
        if (i % 2 == 0)
            bus.Subscribe<Subscribed>([&sum](Subscribed& m) { sum += m.value; });
        else
            bus.Subscribe<AlsoSubscribed>([&sum](AlsoSubscribed& m) { sum += m.value; });
        handlers.push_back([&sum](Loaded& m) { sum += m.value; });
    }
    auto message = std::make_shared<Loaded>();
    using Clock = std::chrono::steady_clock;
    constexpr int kBatch = 256;
    Clock::duration busTime{}, functionTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            bus.Send(message);
            benchmark::ClobberMemory();
        }
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            for (auto& h : handlers) h(*message);
            benchmark::ClobberMemory();
        }
        auto t2 = Clock::now();
        busTime += t1 - t0;
        functionTime += t2 - t1;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["bus/function"] = double(busTime.count()) / double(functionTime.count());
    state.counters["bus ns/send"] =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(busTime).count()) /
        double(state.iterations() * kBatch);
}
void BM_BusSendRatio(benchmark::State& state) {
    SendRatio<Loaded>(state);
}
BENCHMARK(BM_BusSendRatio)->Arg(10);
void BM_BusSendToBaseRatio(benchmark::State& state) {
    SendRatio<Msg>(state);
}
BENCHMARK(BM_BusSendToBaseRatio)->Arg(10);
void BM_BusSendMixedRatio(benchmark::State& state) {
    SendRatio<Loaded, Msg>(state);
}
BENCHMARK(BM_BusSendMixedRatio)->Arg(10);

struct Host : Engine::Component {};

Engine::Routine Once(long* counter) {
    ++*counter;
    co_return;
}

Engine::Routine OneFrame(long* counter) {
    ++*counter;
    co_yield nullptr;
}

// Finished scheduler records are dropped at the end of a frame; step one now and then, untimed.
void MaybeTick(benchmark::State& state, Engine::Runtime& rt, long i) {
    if ((i & 1023) != 1023) return;
    state.PauseTiming();
    rt.Tick(0);
    state.ResumeTiming();
}

// Task.Run of a routine that ends inside its first step: everything but the frame loop.
void BM_TaskRunToEnd(benchmark::State& state) {
    Engine::Runtime rt;
    auto* host = Engine::GameObject::Create("host", &rt.CreateScene("B"))->AddComponent<Host>();
    long counter = 0, finished = 0;
    Orv::Tasks::Task<> task(
        host, [&counter] { return Once(&counter); },
        static_cast<Orv::Tasks::RetriggerBehaviour>(state.range(0)), [&finished] { ++finished; });
    long i = 0;
    for (auto _ : state) {
        task.Run();
        MaybeTick(state, rt, i++);
    }
    benchmark::DoNotOptimize(finished);
    state.SetLabel(state.range(0) == 0 ? "Restart" : state.range(0) == 1 ? "RunParallel" : "Ignore");
}
BENCHMARK(BM_TaskRunToEnd)->Arg(0)->Arg(1)->Arg(2);

// Task.Run while the previous run is still going: Restart stops it, Ignore drops the new one;
// RunParallel would only pile routines up, so it is left out here.
void BM_TaskRunWhileRunning(benchmark::State& state) {
    Engine::Runtime rt;
    auto* host = Engine::GameObject::Create("host", &rt.CreateScene("B"))->AddComponent<Host>();
    long counter = 0;
    Orv::Tasks::Task<> task(
        host, [&counter] { return OneFrame(&counter); },
        static_cast<Orv::Tasks::RetriggerBehaviour>(state.range(0)));
    task.Run();
    long i = 0;
    for (auto _ : state) {
        task.Run();
        if ((i++ & 1023) == 1023) {
            state.PauseTiming();
            task.Stop();
            rt.Tick(0);
            task.Run();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(counter);
    state.SetLabel(state.range(0) == 0 ? "Restart" : "Ignore");
}
BENCHMARK(BM_TaskRunWhileRunning)->Arg(0)->Arg(2);

// Baseline: the same routine started on the scheduler directly, without a task.
void BM_StartRoutineDirect(benchmark::State& state) {
    Engine::Runtime rt;
    auto* host = Engine::GameObject::Create("host", &rt.CreateScene("B"))->AddComponent<Host>();
    long counter = 0;
    long i = 0;
    for (auto _ : state) {
        host->StartRoutine(Engine::Share(Once(&counter)));
        MaybeTick(state, rt, i++);
    }
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_StartRoutineDirect);

// Baseline: one std::function call doing the routine's work.
void BM_TaskBaselineFunction(benchmark::State& state) {
    long counter = 0;
    std::vector<std::function<void()>> actions{[&counter] { ++counter; }};
    for (auto _ : state)
        for (auto& a : actions) a();
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_TaskBaselineFunction);

}  // namespace

BENCHMARK_MAIN();

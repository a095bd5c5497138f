// Cost of a particle system at 10,000 live particles, one frame at a time: the simulation step
// alone, and the step with the drawn mesh rebuilt for a camera (what the Render phase adds). A
// counter of heap allocations per frame sits beside each, since a steady frame should make none.
// Written against the component's public calls only, so that the same file measures an older
// build of the engine side by side with this one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/render/Camera.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// The replaced operators pair malloc with free themselves; GCC sees only the new and the free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr float kDt = 1 / 60.0f;

// A fountain that keeps 10,000 particles alive: 5,000 a second living 2 seconds each, under
// gravity, shrinking and fading over their life, seen by a perspective camera from the side.
struct Fountain {
    Engine::Runtime runtime;
    Engine::Scene& scene = runtime.CreateScene("Bench");
    Engine::Camera* camera = nullptr;
    Engine::ParticleSystem* system = nullptr;

    Fountain() {
        auto* cam = Engine::GameObject::Create("Camera", &scene);
        cam->transform()->localPosition = {0, 2, 12};
        camera = cam->AddComponent<Engine::Camera>();
        camera->orthographic = false;
        auto* emitter = Engine::GameObject::Create("Fountain", &scene);
        system = emitter->AddComponent<Engine::ParticleSystem>();
        system->maxParticles = 10000;
        system->rateOverTime = 5000;
        system->startLifetime = 2;
        system->startSpeed = {3, 6};
        system->startSize = {0.05f, 0.15f};
        system->startRotation = {0, 360};
        system->angularVelocity = {-180, 180};
        system->startColor =
            Engine::ColorRange(Engine::Color{1, 0.77f, 0.3f, 1}, Engine::Color{0.24f, 0.75f, 0.55f, 1});
        system->colorOverLifetime = {Engine::Color{1, 1, 1, 1}, Engine::Color{1, 1, 1, 0}};
        system->sizeOverLifetime = Engine::AnimationCurve::FromPoints({{0, 1}, {1, 0.3f}});
        system->gravityModifier = 0.6f;
        system->shapeAngle = 30;
        system->flutterSpeed = 540;
        system->particleAspect = 0.5f;
        system->Play();
        // Fill up to the steady state, with the mesh built as a frame would.
        for (int i = 0; i < 180; ++i) Frame();
    }
    void Frame() {
        system->Simulate(kDt);
        system->UpdateMesh(camera);
    }
};

void Report(benchmark::State& state, const Fountain& f, long allocations) {
    state.counters["particles"] = f.system->particleCount();
    state.counters["allocs/frame"] =
        benchmark::Counter(double(allocations) / double(state.iterations()), benchmark::Counter::kDefaults);
}

void BM_ParticleSimulate10k(benchmark::State& state) {
    Fountain f;
    const long before = gAllocations.load();
    for (auto _ : state) f.system->Simulate(kDt);
    Report(state, f, gAllocations.load() - before);
}
BENCHMARK(BM_ParticleSimulate10k)->Unit(benchmark::kMicrosecond);

void BM_ParticleFrame10k(benchmark::State& state) {
    Fountain f;
    const long before = gAllocations.load();
    for (auto _ : state) f.Frame();
    Report(state, f, gAllocations.load() - before);
}
BENCHMARK(BM_ParticleFrame10k)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

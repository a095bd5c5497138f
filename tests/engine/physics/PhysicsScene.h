// Builds small physics scenes for the tests: a runtime with one scene and helpers that make
// objects carrying one collider each.
#pragma once

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"

struct PhysicsScene {
    Engine::Runtime runtime;
    Engine::Scene& scene = runtime.CreateScene("Physics");

    Engine::GameObject* Object(const std::string& name, Engine::Vector3 position) {
        auto* o = Engine::GameObject::Create(name, &scene);
        o->transform()->SetPosition(position);
        return o;
    }
    Engine::BoxCollider* Box(const std::string& name, Engine::Vector3 position, Engine::Vector3 size) {
        auto* box = Object(name, position)->AddComponent<Engine::BoxCollider>();
        box->size = size;
        return box;
    }
    Engine::SphereCollider* Sphere(const std::string& name, Engine::Vector3 position, float radius) {
        auto* sphere = Object(name, position)->AddComponent<Engine::SphereCollider>();
        sphere->radius = radius;
        return sphere;
    }
    // Steps the frame loop by whole fixed steps.
    void Steps(int count) {
        for (int i = 0; i < count; ++i) runtime.Tick(runtime.clock().fixedDeltaTime());
    }
};

// Captures log lines while alive.
struct LogCapture {
    std::vector<std::string> lines;
    Engine::Log::Sink previous;
    LogCapture() {
        previous = Engine::Log::SetSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { Engine::Log::SetSink(previous); }
};

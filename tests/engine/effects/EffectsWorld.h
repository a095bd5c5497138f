// A runtime with one scene and a camera for the effects tests, plus helpers to read ribbons and
// quads back out of meshes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"

struct EffectsWorld {
    Engine::Runtime runtime;
    Engine::Scene& scene = runtime.CreateScene("Effects");

    Engine::GameObject* Object(const std::string& name, Engine::Vector3 position = {0, 0, 0}) {
        auto* o = Engine::GameObject::Create(name, &scene);
        o->transform()->localPosition = position;
        return o;
    }
    // An orthographic camera at `position` looking down world -Z (rotation by Euler degrees).
    Engine::Camera* MakeCamera(Engine::Vector3 position = {0, 0, 10}, Engine::Vector3 euler = {0, 0, 0},
                               bool orthographic = true) {
        auto* o = Object("Camera", position);
        o->transform()->localRotation = Engine::EulerDegrees(euler);
        auto* cam = o->AddComponent<Engine::Camera>();
        cam->orthographic = orthographic;
        return cam;
    }
    void Frames(int count, float dt) {
        for (int i = 0; i < count; ++i) runtime.Tick(dt);
    }
};

// The world-space normal of triangle `t` by its winding (counter-clockwise = front).
inline Engine::Vector3 TriangleNormal(const Engine::Mesh& m, std::size_t t) {
    auto a = m.vertices[m.triangles[3 * t]], b = m.vertices[m.triangles[3 * t + 1]],
         c = m.vertices[m.triangles[3 * t + 2]];
    return glm::cross(b - a, c - a);
}

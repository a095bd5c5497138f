// A raycaster for tests: rectangles in screen pixels, each standing for one object at a draw
// order. Registered while the fake exists.
#pragma once

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/input/PointerEvents.h"

class FakeRaycaster {
  public:
    FakeRaycaster() {
        token_ = Engine::EventSystem::AddRaycaster(
            [this](Engine::Vector2 p, std::vector<Engine::RaycastResult>& out) {
                positions.push_back(p);
                for (auto& t : targets)
                    if (t.object && t.area.Contains(p) && t.object->activeInHierarchy())
                        out.push_back({t.object.get(), t.order});
            });
    }
    ~FakeRaycaster() { Engine::EventSystem::RemoveRaycaster(token_); }
    FakeRaycaster(const FakeRaycaster&) = delete;
    FakeRaycaster& operator=(const FakeRaycaster&) = delete;

    void Add(Engine::GameObject* object, Engine::Rect area, float order = 0) {
        targets.push_back({object, area, order});
    }
    void Clear() { targets.clear(); }

    struct Target {
        Engine::Ref<Engine::GameObject> object;  // destroyed objects drop out
        Engine::Rect area;
        float order;
    };
    std::vector<Target> targets;
    std::vector<Engine::Vector2> positions;  // every position asked about

  private:
    Engine::EventToken token_ = 0;
};

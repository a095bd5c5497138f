// AnimationSystem (internal to the animation module): the per-runtime list of enabled Animators and
// Animations, evaluated once per frame in the Animation phase with the scaled frame time, in the
// order they were enabled.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine {

class AnimationSystem {
  public:
    using EvaluateFn = void (*)(Component&, float deltaTime);

    // Made by Runtime::Service on first use; hooks itself into the current runtime.
    AnimationSystem();
    static AnimationSystem& Current();

    void Add(Component& player, EvaluateFn evaluate);
    void Remove(const Component& player);

  private:
    void Step();
    struct Entry {
        Ref<Component> player;
        EvaluateFn evaluate;
    };
    std::vector<Entry> players_;
    std::vector<Entry> stepping_;  // Step's copy of players_, its capacity kept between frames
};

}  // namespace Engine

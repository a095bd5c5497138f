#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/core/Runtime.h"

namespace Engine {

AnimationSystem::AnimationSystem() {
    // The service lives as long as the runtime, so the hook never outlives it.
    Runtime::Current().AddHook(FramePhase::Animation, [this] { Step(); });
}

AnimationSystem& AnimationSystem::Current() {
    return Runtime::Current().Service<AnimationSystem>();
}

void AnimationSystem::Add(Component& player, EvaluateFn evaluate) {
    Remove(player);
    players_.push_back({Ref<Component>(&player), evaluate});
}

void AnimationSystem::Remove(const Component& player) {
    std::erase_if(players_, [&](const Entry& e) { return !e.player || e.player.get() == &player; });
}

void AnimationSystem::Step() {
    float dt = Runtime::Current().clock().deltaTime();
    // A snapshot: evaluating may switch objects on or off, which adds or removes players.
    stepping_.assign(players_.begin(), players_.end());
    constexpr std::size_t kAhead = 4;  // players asked for ahead (see engine/core/Prefetch.h)
    for (std::size_t i = 0; i < stepping_.size(); ++i) {
        if (i + kAhead < stepping_.size()) stepping_[i + kAhead].player.PrefetchTarget();
        Entry& entry = stepping_[i];
        Component* c = entry.player.get();
        if (!c || c->IsDestroyRequested() || !c->isActiveAndEnabled()) continue;
        entry.evaluate(*c, dt);
    }
    stepping_.clear();
}

}  // namespace Engine

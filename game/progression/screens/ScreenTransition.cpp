/*
 * Passes the continuation to the transition it finds, or calls it directly, skipping an empty
 * function because calling one would throw.
 */
#include "game/progression/screens/ScreenTransition.h"

#include "engine/core/Runtime.h"

void ScreenTransition::Run(std::function<void()> then) {
    if (auto* transition = Engine::FindFirstObjectByType<ScreenTransition>())
        transition->Play(std::move(then));
    else if (then)
        then();
}

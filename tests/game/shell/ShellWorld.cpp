/*
 * Runs the stored action once, emptying the field first so the action may set another.
 */
#include "tests/game/shell/ShellWorld.h"

#include "engine/core/Runtime.h"

void FrameAction::Update() {
    if (action && Engine::Runtime::Current().FrameCount() == atFrame) {
        auto run = std::move(action);
        action = nullptr;
        run();
    }
}

/*
 * Turns a frame countdown into a single call on the LevelSystem singleton, after which done_ keeps
 * later updates idle.
 */
#include "game/progression/AutoPlay.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/progression/LevelSystem.h"

void AutoPlay::Describe(Engine::Fields<AutoPlay>& f) {
    f("action", &AutoPlay::action)("afterFrames", &AutoPlay::afterFrames);
}

void AutoPlay::Update() {
    // Counts first, then compares: with afterFrames 60 the 60th update acts, with 0 the first.
    if (done_ || ++frames_ < afterFrames) return;
    done_ = true;
    switch (action) {
        case Action::StartWork:
            LevelSystem::Instance().LoadNextScene();
            break;
        case Action::Win:
            LevelSystem::Instance().Win();
            break;
        case Action::Lose:
            LevelSystem::Instance().Lose();
            break;
    }
}

// The game's scene arrangement for whack-a-slacker tests (LevelWorld), with a level holding the
// game alone and a look at which workers doze.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/GameObject.h"
#include "game/minigames/whack_a_slacker/WhackASlackerGame.h"
#include "tests/game/minigames/LevelWorld.h"

inline Engine::AnimationCurve Flat(float value, float length) {
    return Engine::AnimationCurve({{0, value, 0, 0}, {length, value, 0, 0}});
}

class WhackTest : public LevelWorld {
  protected:
    // A level holding only the game, with the given settings.
    void BootGame(const Engine::AnimationCurve& curve, float sleepTime = 100, std::int32_t stage = 0) {
        Boot(stage, [&, curve, sleepTime](Engine::Scene& s) {
            game = Engine::GameObject::Create("Game", &s)->AddComponent<WhackASlackerGame>();
            game->difficultyCurve = curve;
            game->sleepTime = sleepTime;
        });
    }

    // Indices of the workers that doze or sleep.
    std::vector<int> Dozing() const {
        std::vector<int> out;
        for (int i = 0; i < game->NumSlackers(); ++i)
            if (game->GetSlacker(i)->IsAsleep()) out.push_back(i);
        return out;
    }

    // LevelWorld's frames of 0.25 s are exact in binary, so elapsed times hit curve keys exactly.
    WhackASlackerGame* game = nullptr;
};

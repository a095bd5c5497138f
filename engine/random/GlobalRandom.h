// GlobalRandom: the one process-wide seedable generator, for rules that draw from "the" generator
// rather than from one they own. Every minigame and the level screens may use it; a minigame
// reseeds it with the level's variation at its level start, so a stage always plays the same.
//
// It is built on Orv::Random::Generator (PCG32 with a fixed seeding), so one seed gives the same
// draws on every compiler and platform. Until the first InitState it behaves as if seeded with 0,
// which keeps headless runs repeatable.
#pragma once

#include <cstdint>

namespace Engine {

class GlobalRandom {
  public:
    GlobalRandom() = delete;

    // Restarts the sequence: after the same seed the same draws follow.
    static void InitState(std::int32_t seed);
    // A float in [0, 1] (one draw).
    static float value();
    // min + (max - min) * value: a float between the two bounds, in either order (one draw).
    static float Range(float min, float max);
    // A whole number from min to max - 1 (one draw); min when the bounds are equal, and a value in
    // (max, min] when they are reversed.
    static std::int32_t Range(std::int32_t min, std::int32_t max);
};

}  // namespace Engine

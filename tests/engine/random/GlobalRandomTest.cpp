/*
 * Seeds the shared random state and checks that a seed repeats its draws, that the draws match the
 * library generator's one for one, and that ranges keep their bounds. Each test seeds before it
 * draws, so neither depends on the other.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/random/GlobalRandom.h"
#include "libs/Orv.Random/Generator.h"

namespace {

using Engine::GlobalRandom;

std::vector<float> Draws(std::int32_t seed, int n) {
    GlobalRandom::InitState(seed);
    std::vector<float> out;
    for (int i = 0; i < n; ++i) out.push_back(GlobalRandom::value());
    return out;
}

TEST(GlobalRandom, TheSameSeedGivesTheSameDrawsAsTheSeededGenerator) {
    std::vector<float> first = Draws(42, 50);
    EXPECT_EQ(Draws(42, 50), first);
    EXPECT_NE(Draws(43, 50), first);
    // Pinned to the library's generator, so a seed means the same on every platform.
    Orv::Random::Generator reference(42);
    for (float draw : first) {
        EXPECT_EQ(draw, static_cast<float>(reference.NextDouble()));
        EXPECT_GE(draw, 0.0f);
        EXPECT_LE(draw, 1.0f);
    }
}

TEST(GlobalRandom, RangesStayWithinTheirBoundsInEitherOrder) {
    GlobalRandom::InitState(7);
    for (int i = 0; i < 500; ++i) {
        std::int32_t up = GlobalRandom::Range(3, 6);
        EXPECT_GE(up, 3);
        EXPECT_LT(up, 6);
        // With the ends reversed, the first argument is still the one included: 6, 5 and 4 may
        // come, 3 may not.
        std::int32_t down = GlobalRandom::Range(6, 3);
        EXPECT_GT(down, 3);
        EXPECT_LE(down, 6);
        float f = GlobalRandom::Range(-2.0f, 2.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 2.0f);
    }
    EXPECT_EQ(GlobalRandom::Range(5, 5), 5);
    // The upper end is excluded, which leaves a single possible integer and makes the result exact
    // at the type's lowest value.
    EXPECT_EQ(GlobalRandom::Range(INT32_MIN, INT32_MIN + 1), INT32_MIN);
}

}  // namespace

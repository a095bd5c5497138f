#include "engine/random/GlobalRandom.h"

#include "libs/Orv.Random/Generator.h"

namespace {
Orv::Random::Generator& Core() {
    static Orv::Random::Generator generator(0);
    return generator;
}
}  // namespace

namespace Engine {

void GlobalRandom::InitState(std::int32_t seed) {
    Core() = Orv::Random::Generator(seed);
}

float GlobalRandom::value() {
    // Rounding a double just below 1 to float may give 1 itself, which [0, 1] allows.
    return static_cast<float>(Core().NextDouble());
}

float GlobalRandom::Range(float min, float max) {
    return static_cast<float>(min + (static_cast<double>(max) - min) * Core().NextDouble());
}

std::int32_t GlobalRandom::Range(std::int32_t min, std::int32_t max) {
    if (min <= max) return Core().Next(min, max);
    // Reversed bounds mirror the range onto max + 1 to min, with the same number of values.
    std::int32_t drawn = Core().Next(max, min);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(min) + max - drawn);
}

}  // namespace Engine

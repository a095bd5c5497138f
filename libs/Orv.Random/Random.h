// The game's seeded generator: the base draws plus two range operations for doubles and floats.
// Minigames seed one from the level's variation so a stage always gets the same layout.
#pragma once

#include <cstdint>

#include "libs/Orv.Random/Generator.h"

namespace Orv::Random {

class Random : public Generator {
  public:
    explicit Random(std::int32_t seed) : Generator(seed) {}

    // min + (max - min) * NextDouble(); one draw; reversed bounds give a value in (max, min].
    double NextDouble(double min, double max);
    using Generator::NextDouble;
    // The same formula in double precision, rounded to float; the rounding can give max itself.
    float NextFloat(float min, float max);
};

}  // namespace Orv::Random

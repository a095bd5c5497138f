/*
 * Maps one inherited draw linearly onto a range; float bounds are widened first so their
 * difference cannot overflow.
 */
#include "libs/Orv.Random/Random.h"

namespace Orv::Random {

double Random::NextDouble(double min, double max) {
    return min + (max - min) * NextDouble();
}

float Random::NextFloat(float min, float max) {
    double lo = min, hi = max;
    return static_cast<float>(lo + (hi - lo) * NextDouble());
}

}  // namespace Orv::Random

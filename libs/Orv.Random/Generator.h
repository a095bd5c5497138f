// The seedable generator that every seeded draw of the game goes through, and the type that
// shuffles take, so that any generator of this family (a Random, a scripted one in a test) can
// be passed.
//
// The algorithm is fixed here, not left to a standard library, so that one seed gives the same
// layout on every compiler and platform:
//   - the core is PCG32 (XSH-RR, 64-bit state, 32-bit output; O'Neill 2014), seeded as the
//     reference pcg32_srandom_r(initstate = seed as unsigned 32-bit, initseq = 0x0FF1CE);
//   - Next() is one output shifted right by 1;
//   - Next(min, max) draws an unbiased value below (max - min) by rejection, as the reference
//     pcg32_boundedrand_r does; an empty range (min == max) still takes one output;
//   - NextDouble() takes two outputs a, b and returns ((a >> 5) * 2^26 + (b >> 6)) / 2^53.
// The golden values in the tests pin this; changing any step changes every level's layout.
#pragma once

#include <cstdint>

namespace Orv::Random {

class Generator {
  public:
    explicit Generator(std::int32_t seed);
    // The reference seeding with both words given (used to check the core against PCG itself).
    Generator(std::uint64_t initState, std::uint64_t initSequence);
    virtual ~Generator() = default;

    // A non-negative 32-bit integer, 0 to 2^31 - 1.
    virtual std::int32_t Next();
    // 0 to maxValue - 1 (0 when maxValue is 0); a negative maxValue is an argument error.
    virtual std::int32_t Next(std::int32_t maxValue);
    // minValue to maxValue - 1 (minValue when they are equal); minValue > maxValue is an argument error.
    virtual std::int32_t Next(std::int32_t minValue, std::int32_t maxValue);
    // A double in [0, 1).
    virtual double NextDouble();

    // One raw 32-bit output of the core.
    std::uint32_t NextUInt32();

  private:
    std::uint64_t state_ = 0;
    std::uint64_t increment_ = 0;
};

}  // namespace Orv::Random

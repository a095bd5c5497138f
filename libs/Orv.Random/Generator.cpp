/*
 * Turns a seed into a repeatable number stream. Each draw advances the shared state through
 * NextUInt32, so a result depends on how many outputs earlier draws took. Bounded draws may take
 * several.
 */
#include "libs/Orv.Random/Generator.h"

#include "libs/Orv.Random/Errors.h"

namespace Orv::Random {

namespace {
constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kSequence = 0x0FF1CE;
}  // namespace

Generator::Generator(std::int32_t seed) : Generator(static_cast<std::uint32_t>(seed), kSequence) {}

Generator::Generator(std::uint64_t initState, std::uint64_t initSequence) {
    state_ = 0;
    // The increment must be odd for the state to run through all 2^64 values.
    increment_ = (initSequence << 1u) | 1u;
    NextUInt32();
    state_ += initState;
    NextUInt32();
}

std::uint32_t Generator::NextUInt32() {
    std::uint64_t old = state_;
    state_ = old * kMultiplier + increment_;
    auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rotation = static_cast<std::uint32_t>(old >> 59u);
    // The mask turns a shift by 32, undefined when rotation is 0, into a shift by 0.
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

std::int32_t Generator::Next() {
    return static_cast<std::int32_t>(NextUInt32() >> 1u);
}

std::int32_t Generator::Next(std::int32_t maxValue) {
    if (maxValue < 0)
        throw ArgumentOutOfRangeError("'maxValue' must be greater than or equal to 0.", "maxValue");
    return Next(0, maxValue);
}

std::int32_t Generator::Next(std::int32_t minValue, std::int32_t maxValue) {
    if (minValue > maxValue)
        throw ArgumentOutOfRangeError("'minValue' must be less than or equal to 'maxValue'.", "minValue");
    // Subtracting in 64 bits keeps a range wider than INT32_MAX from overflowing.
    auto bound = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxValue) - minValue);
    if (bound == 0) {
        NextUInt32();
        return minValue;
    }
    // Outputs below the threshold would make the low values slightly more likely; skip them.
    std::uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        std::uint32_t r = NextUInt32();
        // For bound 10 the threshold is 2^32 % 10 = 6, leaving 4294967290 outputs, exactly
        // 429496729 per remainder.
        if (r >= threshold) return static_cast<std::int32_t>(static_cast<std::int64_t>(minValue) + r % bound);
    }
}

double Generator::NextDouble() {
    std::uint64_t a = NextUInt32() >> 5u;  // 27 bits
    std::uint64_t b = NextUInt32() >> 6u;  // 26 bits
    // The 53-bit integer peaks at 2^53 - 1, so the result stays below 1.
    return static_cast<double>((a << 26u) | b) * (1.0 / 9007199254740992.0);
}

}  // namespace Orv::Random

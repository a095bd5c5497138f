// Saturating 32-bit arithmetic for balances and rewards: a result beyond the int range stops at
// its bound. A wrapped balance would turn a rich player poor (and signed overflow is undefined
// behaviour in C++), so every sum, difference and product of money goes through these.
#pragma once

#include <cstdint>
#include <limits>

namespace Saturating {

constexpr std::int32_t Clamp(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Products of two 32-bit values always fit in 64 bits, so one widening step is enough.
constexpr std::int32_t Add(std::int32_t a, std::int32_t b) {
    return Clamp(std::int64_t{a} + b);
}
constexpr std::int32_t Subtract(std::int32_t a, std::int32_t b) {
    return Clamp(std::int64_t{a} - b);
}
constexpr std::int32_t Multiply(std::int32_t a, std::int32_t b) {
    return Clamp(std::int64_t{a} * b);
}

}  // namespace Saturating

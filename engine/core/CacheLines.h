// Asking for memory ahead of use, a cache line at a time: the one primitive under the per-frame
// prefetching (engine/core/Prefetch.h), kept free of other engine headers so that low-level
// types (Ref, Transform) can use it too. Hints only: nothing is read, and no address faults.
#pragma once

#include <cstddef>

namespace Engine {

inline constexpr std::size_t kCacheLine = 64;

inline void Prefetch(const void* p) {
    __builtin_prefetch(p);
}

// The bytes [p, p + size), one prefetch per cache line they touch.
inline void PrefetchBytes(const void* p, std::size_t size) {
    const auto* bytes = static_cast<const char*>(p);
    for (std::size_t offset = 0; offset < size; offset += kCacheLine) __builtin_prefetch(bytes + offset);
    if (size > 0) __builtin_prefetch(bytes + size - 1);
}

}  // namespace Engine

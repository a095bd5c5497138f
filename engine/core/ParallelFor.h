// ParallelFor: runs a loop's iterations side by side on a few short-lived worker threads and the
// calling thread, for load-time work that splits into independent pieces (decoding images and
// sounds, rasterising glyph atlases). Returns when every iteration has run. The work must not
// touch engine objects (they belong to the calling thread); an iteration that throws ends the
// process, so catch inside.
#pragma once

#include <cstddef>
#include <functional>

namespace Engine {

// At most this many threads work on one loop, the caller's among them.
inline constexpr unsigned kMaxLoadThreads = 8;

void ParallelFor(std::size_t count, const std::function<void(std::size_t index)>& work);

}  // namespace Engine

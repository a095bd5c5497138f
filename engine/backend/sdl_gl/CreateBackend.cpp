// Chooses the backend for a run. The windowed SDL/OpenGL backend lands here; until then only
// the plain headless backend exists.
#include <stdexcept>

#include "engine/backend/Backend.h"
#include "engine/backend/headless/HeadlessBackend.h"

namespace Engine {

std::unique_ptr<Backend> CreateBackend(const BackendOptions& options) {
    if (options.headless && !options.render) return std::make_unique<HeadlessBackend>();
    throw std::runtime_error("rendering is not available in this build");
}

}  // namespace Engine

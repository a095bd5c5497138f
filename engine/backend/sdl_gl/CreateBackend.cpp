// Chooses the backend for a run: the plain headless one when nothing is drawn, otherwise SDL with
// OpenGL, in a window or (headless) on the offscreen driver.
#include "engine/backend/Backend.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl_gl/SdlGlBackend.h"
#include "engine/core/Screen.h"

namespace Engine {

std::unique_ptr<Backend> CreateBackend(const BackendOptions& options) {
    if (options.headless && !options.render) {
        // No window to measure: the asked size is the screen.
        Screen::Set(options.width, options.height, 96);
        Screen::SetSafeArea({});
        return std::make_unique<HeadlessBackend>();
    }
    return std::make_unique<SdlGlBackend>(options);
}

}  // namespace Engine

// Chooses the backend for a run: the plain headless one when nothing is drawn, otherwise SDL with
// OpenGL, in a window or (headless) on the offscreen driver.
#include <algorithm>
#include <cstdlib>

#include "engine/backend/Backend.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl_gl/SdlGlBackend.h"
#include "engine/core/Screen.h"

namespace Engine {

std::unique_ptr<Backend> CreateBackend(const BackendOptions& options) {
    if (options.headless && !options.render) {
        // No window to measure: the asked size is the screen.
        Screen::Set(options.width, options.height, 96);
        Screen::SetSafeArea(SafeAreaFor(options, options.width, options.height));
        return std::make_unique<HeadlessBackend>();
    }
    return std::make_unique<SdlGlBackend>(options);
}

void RequestThreadedDriver() {
    if (std::getenv("mesa_glthread")) return;  // the player's or the tester's choice
    setenv("mesa_glthread", "true", /*overwrite=*/1);
    // Mesa says on every start that an option came from the environment, unless told to be
    // silent; that is all "silent" changes in a release driver, which prints no debug output.
    setenv("MESA_DEBUG", "silent", /*overwrite=*/0);
}

Rect SafeAreaFor(const BackendOptions& options, int width, int height) {
    if (!options.safeLeft && !options.safeTop && !options.safeRight && !options.safeBottom) return {};
    float w = float(std::max(1, width - options.safeLeft - options.safeRight));
    float h = float(std::max(1, height - options.safeTop - options.safeBottom));
    return {float(options.safeLeft), float(options.safeBottom), w, h};
}

}  // namespace Engine

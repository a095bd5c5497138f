// Backend without a window or renderer: runs frames only. Used when nothing needs drawing.
// The sdl_gl module provides CreateBackend itself when it is built; this file provides the
// plain one for builds and tests that need no pictures.
#include "engine/backend/headless/HeadlessBackend.h"

namespace Engine {

bool HeadlessBackend::PollEvents() {
    return true;
}
void HeadlessBackend::Present() {}
bool HeadlessBackend::CaptureFrame(Image&) {
    return false;
}

}  // namespace Engine

/*
 * Opens a headless backend of a given size, presents the current world through it and copies the
 * frame into an Image that the other helpers inspect. Pixel lookups convert between top-down image
 * rows and bottom-up screen positions, and colours are compared per channel within a tolerance. A
 * failed read-back throws, so a test never goes on with an empty frame.
 */
#include "tests/engine/render/OffscreenRender.h"

#include <cstdlib>
#include <stdexcept>

#include "engine/core/Runtime.h"
#include "engine/render/FrameFile.h"

namespace Engine::Testing {

OffscreenRenderer::OffscreenRenderer(int width, int height) {
    BackendOptions o;
    o.headless = true;
    o.render = true;
    o.width = width;
    o.height = height;
    backend_ = CreateBackend(o);
}

OffscreenRenderer::~OffscreenRenderer() = default;

Image OffscreenRenderer::Render() {
    backend_->Present();
    Image img;
    if (!backend_->CaptureFrame(img)) throw std::runtime_error("offscreen frame could not be read back");
    return img;
}

Image RenderOffscreen(int width, int height) {
    OffscreenRenderer r(width, height);
    return r.Render();
}

Color32 PixelAt(const Image& image, int x, int yFromTop) {
    if (x < 0 || yFromTop < 0 || x >= image.width || yFromTop >= image.height) return {};
    // Four bytes per pixel, rows packed: in an image 4 wide, (1, 2) starts at byte (2 * 4 + 1) * 4
    // = 36.
    const std::uint8_t* p = image.rgba.data() + (std::size_t(yFromTop) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

Color32 ScreenPixel(const Image& image, int x, int y) {
    // In a frame 64 high, screen y 0 is image row 63.
    return PixelAt(image, x, image.height - 1 - y);
}

bool Near(Color32 a, Color32 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

int CountPixelsNear(const Image& image, Color32 color, int tolerance) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) n += Near(PixelAt(image, x, y), color, tolerance) ? 1 : 0;
    return n;
}

std::string SaveIfAsked(const Image& image, const std::string& name, const char* envVariable) {
    const char* dir = std::getenv(envVariable);
    // Unset and empty both mean no saving.
    if (!dir || !*dir) return {};
    std::string path = std::string(dir) + "/" + name + ".png";
    return SavePng(image, path) ? path : std::string();
}

}  // namespace Engine::Testing

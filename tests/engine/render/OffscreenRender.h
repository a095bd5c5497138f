// Test helper: renders the current runtime's world offscreen (no display needed) and reads the
// frame back, for tests that check what a scene shows.
//
//   Engine::Testing::OffscreenRenderer renderer(360, 640);   // sets the screen size too
//   rt.Tick(1 / 60.0f);
//   Engine::Image frame = renderer.Render();
//   EXPECT_EQ(Engine::Testing::PixelAt(frame, 10, 10), Engine::Color32{...});
#pragma once

#include <memory>
#include <string>

#include "engine/backend/Backend.h"
#include "engine/render/Texture2D.h"

namespace Engine::Testing {

class OffscreenRenderer {
  public:
    OffscreenRenderer(int width, int height);
    ~OffscreenRenderer();
    // Draws Runtime::Current() as it is now and returns the frame (rows top to bottom).
    Image Render();
    Backend& backend() { return *backend_; }

  private:
    std::unique_ptr<Backend> backend_;
};

// One-shot form of the above.
Image RenderOffscreen(int width, int height);

// The pixel at (x, y) with y counted from the top row, as in the image.
Color32 PixelAt(const Image& image, int x, int yFromTop);
// The pixel at screen position (x, y), origin bottom-left as screen positions are.
Color32 ScreenPixel(const Image& image, int x, int y);
// Pixels whose channels are all within `tolerance` of `color`.
int CountPixelsNear(const Image& image, Color32 color, int tolerance = 8);
bool Near(Color32 a, Color32 b, int tolerance = 8);
// Writes the frame as a PNG when the environment variable is set to a folder (for looking at
// what a test saw); returns the path written or an empty string.
std::string SaveIfAsked(const Image& image, const std::string& name,
                        const char* envVariable = "OH_TEST_FRAMES");

}  // namespace Engine::Testing

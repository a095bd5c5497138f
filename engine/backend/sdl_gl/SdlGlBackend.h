// The SDL2 + OpenGL backend: a resizable, high-DPI aware window with an OpenGL 3.3 core context,
// or (headless) the same context on SDL's offscreen video driver, which needs no display.
// When frames are to be captured (BackendOptions::captureFrames) they are drawn into an offscreen
// framebuffer first, so a captured frame is always the one just shown, whichever way it is
// presented; otherwise straight into the window, which saves a full-screen copy per frame. A
// headless window is never swapped: it keeps the frame to be captured, and no framebuffer of the
// frame's size is needed besides.
#pragma once

#include <map>
#include <memory>

#include "engine/backend/Backend.h"
#include "engine/backend/FramePacer.h"

struct SDL_Window;
union SDL_Event;

namespace Engine {

class GraphicsDevice;

class SdlGlBackend final : public Backend {
  public:
    // Throws std::runtime_error with SDL's reason when no window or context can be made.
    explicit SdlGlBackend(const BackendOptions& options);
    ~SdlGlBackend() override;

    bool PollEvents() override;
    bool IsSuspended() const override { return suspended_; }
    void WaitForEvent() override;
    void Present() override;
    bool CaptureFrame(Image& out) override;
    bool SaveFrame(const std::string& pngPath) override;
    bool Renders() const override { return true; }
    RenderStats LastRenderStats() const override;
    RenderStats PrepareScenes(Runtime& runtime) override;
    long long TextureBytesHeld() const override;

    GraphicsDevice& device() { return *device_; }
    // Pixel size of what is drawn (the drawable, which is larger than the window on high-DPI).
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }

  private:
    void HandleEvent(const SDL_Event& e);
    void UpdateScreen();
    int PointerIdForFinger(long long fingerId, bool allocate);
    // Waits out the rest of the frame (FramePacer) after a present.
    void Pace(int requestedFrameRate);
    static double Now();  // seconds on the steady clock
    static void SleepUntil(double until);
    // Waits until `until` or until an event arrives; true when an event ended the wait.
    static bool WaitForEventUntil(double until);
    // Follows the input module's cursor lock with SDL's relative mouse mode and window grab.
    void ApplyCursorLock();

    BackendOptions options_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<GraphicsDevice> device_;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    float pixelsPerPoint_ = 1;
    bool quit_ = false;
    bool suspended_ = false;
    bool mouseDown_ = false;
    int cursorMode_ = 0;                // CursorLockMode::None
    std::map<long long, int> fingers_;  // SDL finger id -> pointer id
    double refreshSeconds_ = 1.0 / 60;
    FramePacer pacer_;
};

}  // namespace Engine

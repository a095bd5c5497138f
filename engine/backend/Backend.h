// Backend: what the app needs from the platform to run frames — events in, pictures out.
// `headless` runs the frame loop with no window (and renders offscreen when asked, so that
// screenshots work without a display); `sdl_gl` opens an SDL2 window with an OpenGL context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

class Runtime;

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows top to bottom
};

struct BackendOptions {
    bool headless = false;
    bool render = true;  // headless only: render offscreen (needed for screenshots)
    // Frames will be read back (screenshots): each is drawn into a framebuffer of its own and
    // copied to the window, so that CaptureFrame returns exactly what was shown. Off, frames go
    // straight into the window (or the offscreen driver's surface) and cannot be captured.
    bool captureFrames = true;
    int width = 720;  // window size in logical pixels
    int height = 1280;
    bool vsync = true;
    std::string title = "Office Hours";
    Image icon;  // the window's icon; none when empty
    // Screen edges kept free of content (a notch, rounded corners), in pixels; kept as the window
    // is resized. All 0: the whole screen is safe.
    int safeLeft = 0, safeTop = 0, safeRight = 0, safeBottom = 0;
};

// What the graphics device did for the last frame, for `--bench` and tests. Counted on the CPU
// side, so reading them costs nothing on the GPU.
struct RenderStats {
    int drawCalls = 0;                   // glDraw* calls, 3-D and user interface
    long long triangles = 0;             // triangles submitted (instances counted one by one)
    long long textureBytesUploaded = 0;  // texel bytes sent to the driver this frame
    int renderersCulled = 0;             // mesh renderers left out as outside every camera's view
};

// The safe area the options leave on a screen of the given size (origin bottom-left).
Rect SafeAreaFor(const BackendOptions& options, int width, int height);

class Backend {
  public:
    virtual ~Backend() = default;
    // Feeds this frame's platform events to the engine's input queue. Returns false once the
    // player asked to quit (window closed).
    virtual bool PollEvents() = 0;
    // True while the window is hidden or minimised: the loop should wait instead of drawing.
    virtual bool IsSuspended() const { return false; }
    // Blocks until an event arrives (used while suspended).
    virtual void WaitForEvent() {}
    // Shows the frame the runtime just rendered. A window then waits out the rest of the frame
    // time: the display's refresh interval (with vsync), or the frame time of the current runtime's
    // requested frame rate (Time::RequestFrameRate) when that is longer, a wait that an incoming
    // event cuts back to the display's (FramePacer). Headless backends never wait, so a headless
    // run takes no longer than its frames' work.
    virtual void Present() = 0;
    // Reads back the last rendered frame; false when this backend does not render or the options
    // did not ask for captured frames.
    virtual bool CaptureFrame(Image& out) = 0;
    // Writes the frame CaptureFrame would read as a PNG file, without a copy of the whole frame
    // where the backend can; false when there is no frame (as CaptureFrame) or the file cannot be
    // written. This backend has none to write.
    virtual bool SaveFrame(const std::string& pngPath) {
        (void)pngPath;
        return false;
    }
    virtual bool Renders() const = 0;
    // The counters of the frame last presented; all zero when nothing renders.
    virtual RenderStats LastRenderStats() const { return {}; }
    // Readies the GPU for what the runtime's loaded scenes draw, inactive objects included: their
    // meshes and textures uploaded and the driver's programs built for their materials, so that
    // the first frames that show them do no first-use work. Shows nothing and leaves the last
    // frame as it was. A runner calls it after scenes have loaded, before the next frame; the
    // counters returned are its own (its uploads), not a frame's.
    virtual RenderStats PrepareScenes(Runtime& runtime) {
        (void)runtime;
        return {};
    }
    // The texel bytes of every texture kept on the GPU now (its own textures, the sprite atlas,
    // glyph atlases); 0 when nothing renders. Worked out when asked, not in every frame.
    virtual long long TextureBytesHeld() const { return 0; }
};

// Asks the OpenGL driver to run its own work (state validation, vertex processing on a software
// rasteriser) on a thread of its own, so that the game thread only queues commands: Mesa's
// threaded dispatch. Other drivers ignore the request. It sets the driver's environment
// variable, so it must be called before any other thread starts and before the first backend is
// created; a choice already in the environment (mesa_glthread=false, say) is kept.
void RequestThreadedDriver();

// Creates the backend the options ask for. Throws std::runtime_error with the reason when the
// platform cannot provide it (for instance no display and no offscreen driver).
std::unique_ptr<Backend> CreateBackend(const BackendOptions& options);

}  // namespace Engine

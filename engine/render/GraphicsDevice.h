// GraphicsDevice: draws frames of the running world with OpenGL 3.3 core. The shaders are kept to
// the GLSL subset that GLES 3.0 shares, so that only their #version line differs between the two.
//
// One device belongs to one GL context: the backend makes it once the context is current and
// destroys it before the context goes. GPU copies of meshes and textures are made on first use
// and refreshed when their version changes, so scene code never touches GL.
//
// A frame: every active camera in increasing depth (clear, opaque meshes with depth front to
// back, then transparent ones back to front), then the overlay passes (the user interface) in
// their order, drawn on top without depth. Only what a camera can see is drawn: a renderer whose
// bounding sphere lies outside the camera's view is left out. Renderers with the same mesh and
// equal material values are drawn as one instanced draw (opaque ones wherever they are, transparent
// ones when they are neighbours in the back-to-front order); Lit and Unlit take _Color0 per
// instance, so that renderers differing only in colour share a draw too (opaque ones unless a
// renderer they may meet at equal depth comes between them). Uniform locations are looked up once
// per program and values are only sent when they change. The overlay draws small bilinear RGBA
// sprites and plain colour from an atlas of the device's, so that they share draws.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/Backend.h"
#include "engine/render/DrawList2D.h"

namespace Engine {

class Runtime;
class Texture2D;

class GraphicsDevice {
  public:
    enum class Dialect { GL33, GLES30 };
    // Needs a current context; throws std::runtime_error when a shader does not build.
    // `samples`: multisampling of the frame, clamped to what the driver offers (0 or 1: none).
    // kAutoSamples takes 4 on a GPU and none on a software rasteriser (llvmpipe), where it would
    // cost three times the frame and the 60 Hz pace with it.
    static constexpr int kAutoSamples = -1;
    explicit GraphicsDevice(Dialect dialect = Dialect::GL33, int samples = kAutoSamples);
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    // Offscreen: into the device's own framebuffer, which can be read back and copied to the
    // window. Window: straight into framebuffer 0 (the window's), saving a full-screen copy; with
    // multisampling the frame still goes through the device's framebuffers. KeptWindow: straight
    // into a window that is never swapped (a headless run's), where the frame stays to be read
    // back, without a framebuffer of the device's own (the frame's size again in memory).
    enum class FrameTarget { Offscreen, Window, KeptWindow };
    // Renders the world of `runtime` (just a black frame when null) at the given pixel size.
    void RenderFrame(Runtime* runtime, int width, int height, FrameTarget target = FrameTarget::Offscreen);
    // Copies the last frame into the window (framebuffer 0) of the given size, unless it was
    // drawn there already.
    void BlitToWindow(int width, int height);
    // The last frame drawn into the device's framebuffer (or kept in the window), rows top to
    // bottom. False before the first frame and after a frame drawn straight into a window that
    // shows it.
    bool ReadFrame(Image& out);
    // Writes that frame as a PNG, reading it back a strip of rows at a time (no copy of the whole
    // frame). False when there is none or the file cannot be written.
    bool SaveFrame(const std::string& pngPath);
    // Waits until the GPU has finished the frame (for honest frame timings without a swap).
    void Finish();

    // Readies what the runtime's loaded scenes draw before a frame shows it (Backend::PrepareScenes):
    // uploads the mesh of every mesh renderer, inactive ones included, the textures of their
    // materials and those the warm-up sources list, then draws each material state and each of
    // those textures once where no frame looks (so that the driver builds its shader variants for
    // them now: a software rasteriser compiles one per pipeline state at its first draw). `width`,
    // `height` and `target` are those of the frames to come: their framebuffers are made now, and
    // the drawing matches their formats. The last frame is left as it was. Returns its own
    // counters: the draws it made and the texel bytes it uploaded.
    RenderStats Prepare(Runtime& runtime, int width, int height, FrameTarget target = FrameTarget::Offscreen);
    // The texel bytes of every texture this device keeps on the GPU (Backend::TextureBytesHeld).
    long long TextureBytesHeld() const;
    // Clears the whole window (frames of `target` drawn straight into it) once, without waiting:
    // its buffers get their memory at their first use, which the driver's threads then do while
    // the game goes on (the first scenes load) instead of in the first Prepare, which waits for
    // the clear it would otherwise make itself. Nothing when frames do not go to the window or
    // one was drawn there already.
    void ClearWindowAhead(int width, int height, FrameTarget target);
    // Textures drawn by something other than mesh renderers (the user interface), which Prepare
    // uploads; null stands for the white texture of untextured quads. Registered once per process
    // (the ui module does).
    using WarmUpSource = std::function<void(Runtime& runtime, std::vector<const Texture2D*>& out)>;
    static void AddWarmUpSource(WarmUpSource source);

    const RenderStats& lastStats() const { return stats_; }
    std::string rendererName() const;

    // Something drawn on top of the 3-D scene every frame, into a list of 2-D triangles in
    // screen pixels. Lower orders draw first. Registered once per process (the ui module does).
    using OverlayPass = std::function<void(Runtime& runtime, int width, int height, DrawList2D& out)>;
    static void AddOverlayPass(int order, OverlayPass pass);

    // The GLSL sources of a built-in shader for a dialect (for tests of the dialect rule).
    static std::string ShaderSource(const std::string& shaderName, bool fragment, Dialect dialect);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    RenderStats stats_;
};

}  // namespace Engine

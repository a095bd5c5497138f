/*
 * Keeps the texture draws requested during a frame and hands them to the renderer as overlay
 * rectangles. DrawTexture appends to a list held as a service of the current runtime, and
 * BuildOverlay reads that list back in call order when the registered pass runs. Both sides
 * compare the list's frame number with the runtime's first, so whichever comes first in a new
 * frame empties it.
 */
#include "engine/gui/GUI.h"

#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Texture2D.h"

namespace Engine::GUI {
namespace {

// One runtime's calls, tagged with the frame they belong to: a call in a later frame drops them,
// and so does drawing a later frame, without any hook on the frame loop.
struct FrameCalls {
    long frame = -1;
    std::vector<TextureDraw> draws;

    void Refresh(long current) {
        if (frame == current) return;
        draws.clear();
        frame = current;
    }
};

}  // namespace

void RegisterOverlayPass() {
    GraphicsDevice::AddOverlayPass(kOverlayOrder,
                                   [](Runtime& runtime, int width, int height, DrawList2D& out) {
                                       BuildOverlay(runtime, width, height, out);
                                   });
}

void DrawTexture(Rect screenRect, const Texture2D& texture, Color tint) {
    Runtime* runtime = Runtime::TryCurrent();
    if (!runtime) return;
    const Rect& r = screenRect;
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height) ||
        !(r.width > 0) || !(r.height > 0))
        return;
    FrameCalls& calls = runtime->Service<FrameCalls>();
    calls.Refresh(runtime->FrameCount());
    // The life flag travels with the raw pointer because the texture may be freed before the pass
    // runs; BuildOverlay tests the flag before using the pointer.
    calls.draws.push_back({screenRect, &texture, texture.Life(), tint});
}

std::vector<TextureDraw> FrameDraws(Runtime& runtime) {
    FrameCalls* calls = runtime.TryService<FrameCalls>();
    if (!calls) return {};
    calls->Refresh(runtime.FrameCount());
    return calls->draws;
}

Rect ToBottomLeft(const Rect& topLeft, float screenHeight) {
    // On a screen 600 high, y 10 with height 50 becomes 540, and 540 converts back to 10.
    return {topLeft.x, screenHeight - topLeft.y - topLeft.height, topLeft.width, topLeft.height};
}

void BuildOverlay(Runtime& runtime, int /*width*/, int height, DrawList2D& out) {
    for (const TextureDraw& d : FrameDraws(runtime)) {
        if (!d.life || !d.life->alive) continue;
        out.AddRect(ToBottomLeft(d.screenRect, float(height)), {0, 0, 1, 1}, d.tint, d.texture);
    }
}

}  // namespace Engine::GUI

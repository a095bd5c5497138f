// GUI: immediate-mode drawing on top of everything else on screen, for crosshairs and debug
// overlays. Components call it from OnGUI (any time during a frame works); the calls of a frame
// are kept until the frame has been drawn and dropped when the next frame begins, so a picture
// stays up only while something keeps drawing it.
//
// Coordinates are screen pixels with the origin at the top-left corner (y down), as immediate-mode
// interfaces usually have them; the render module's overlays use the bottom-left origin, and
// ToBottomLeft converts. The pictures draw in call order through an overlay pass after the user
// interface (order kOverlayOrder).
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class Runtime;
class Texture2D;
class DrawList2D;

namespace GUI {

// Overlay order of the immediate-mode pass; the user interface draws at lower orders.
inline constexpr int kOverlayOrder = 1000;

// Draws `texture` stretched over `screenRect` (top-left origin, pixels), tinted. A rectangle
// without a positive, finite width and height draws nothing; so does a call with no running world.
// A texture freed before the frame is drawn is skipped.
void DrawTexture(Rect screenRect, const Texture2D& texture, Color tint = Color{1, 1, 1, 1});

struct TextureDraw {
    Rect screenRect;  // top-left origin
    const Texture2D* texture = nullptr;
    std::shared_ptr<LifeFlag> life;  // the texture's
    Color tint;
};

// The calls made so far in the current frame of `runtime`, in call order.
std::vector<TextureDraw> FrameDraws(Runtime& runtime);

// A rectangle with a top-left origin, as one with a bottom-left origin on a screen `screenHeight`
// pixels high (and the other way round: the conversion is its own inverse).
Rect ToBottomLeft(const Rect& topLeft, float screenHeight);

// Adds the frame's pictures to `out` for a screen of the given size (bottom-left origin). The
// overlay pass calls this; tests may too.
void BuildOverlay(Runtime& runtime, int width, int height, DrawList2D& out);
// Adds the overlay pass to the renderer, once (RegisterGuiModule calls it).
void RegisterOverlayPass();

}  // namespace GUI
}  // namespace Engine

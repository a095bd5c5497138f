// GUI: immediate-mode drawing from OnGUI, on top of every canvas. What is drawn lasts for the
// frame it was drawn in. Rectangles are screen pixels, origin bottom-left.
#pragma once

#include "engine/core/Math.h"

namespace Engine {

class Texture2D;

namespace GUI {

void DrawTexture(const Rect& screenRect, const Texture2D* texture, const Color& tint = Color{});
void DrawRect(const Rect& screenRect, const Color& color);

}  // namespace GUI
}  // namespace Engine

// The screen the game is shown on: size in pixels, pixel density and the safe area (the part
// not covered by notches or rounded corners). The backend keeps these current; tests may set them.
#pragma once

#include "engine/core/Math.h"

namespace Engine::Screen {

int width();
int height();
float dpi();
// Safe area in pixels, origin at the bottom-left corner (y up).
Rect safeArea();

void Set(int width, int height, float dpi);
void SetSafeArea(Rect area);  // an empty rect means the whole screen

}  // namespace Engine::Screen

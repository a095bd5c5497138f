// Painter: anti-aliased flat shapes drawn into a Texture2D on the CPU. The art generator uses it
// for the game's sprites, and the user interface for its built-in rounded rectangle.
// Coordinates are texture pixels (origin bottom-left); shapes are blended over what is there.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture2D.h"

namespace Engine::Painter {

void FillRoundedRect(Texture2D& target, Rect rect, float radius, const Color& color);
void FillCircle(Texture2D& target, Vector2 centre, float radius, const Color& color);
// A ring between two radii.
void FillRing(Texture2D& target, Vector2 centre, float innerRadius, float outerRadius, const Color& color);
// A simple polygon (any winding), 4x4 supersampled.
void FillPolygon(Texture2D& target, const std::vector<Vector2>& points, const Color& color);
// Softens the whole texture (three box passes approximate a Gaussian of about `radius` pixels).
void Blur(Texture2D& target, int radius);

}  // namespace Engine::Painter

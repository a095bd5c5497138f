/*
 * Turns local rectangles into screen quads for the draw list and works out the colour a graphic is
 * drawn in. AddRect moves the four corners through the matrix one by one, so a turned widget gives
 * a turned quad.
 */
#include "engine/ui/Graphic.h"

namespace Engine::UI {

void UiDrawContext::AddRect(const Rect& r, const Rect& uv, const Color& color,
                            const Texture2D* texture) const {
    // Blending with alpha 0 leaves every channel as it was (the frame's alpha included).
    if (!list || r.width == 0 || r.height == 0 || !(color.a > 0)) return;
    Vector2 local[4] = {
        {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    Vector2 uvs[4] = {
        {uv.x, uv.y}, {uv.x, uv.y + uv.height}, {uv.x + uv.width, uv.y + uv.height}, {uv.x + uv.width, uv.y}};
    // localToScreen * (x, y, 0, 1), summed in the order the full product sums it.
    const Vector2 ax(localToScreen[0]), ay(localToScreen[1]), origin(localToScreen[3]);
    Vector2 screen[4];
    for (int i = 0; i < 4; ++i) screen[i] = (ax * local[i].x + ay * local[i].y) + origin;
    if (this->screen.width > 0 && this->screen.height > 0) {
        // The box around the four corners stands in for a turned quad, so one near a screen corner
        // may be kept though no part shows. Merely touching an edge counts as outside.
        Vector2 lo = glm::min(glm::min(screen[0], screen[1]), glm::min(screen[2], screen[3]));
        Vector2 hi = glm::max(glm::max(screen[0], screen[1]), glm::max(screen[2], screen[3]));
        const Rect& s = this->screen;
        if (hi.x <= s.x || hi.y <= s.y || lo.x >= s.x + s.width || lo.y >= s.y + s.height) return;
    }
    list->AddQuad(screen, uvs, color, texture);
}

void Graphic::Describe(Fields<Graphic>& f) {
    f("color", &Graphic::color);
    f("raycastTarget", &Graphic::raycastTarget);
}

Color Graphic::drawColor() const {
    // The override replaces colour and tint but keeps the graphic's own fade: alpha 0.5 on both
    // gives 0.25.
    if (override_) return {override_->r, override_->g, override_->b, override_->a * color.a};
    return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a};
}

}  // namespace Engine::UI

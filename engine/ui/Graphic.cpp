#include "engine/ui/Graphic.h"

namespace Engine::UI {

void UiDrawContext::AddRect(const Rect& r, const Rect& uv, const Color& color,
                            const Texture2D* texture) const {
    if (!list || r.width == 0 || r.height == 0) return;
    Vector2 local[4] = {
        {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    Vector2 uvs[4] = {
        {uv.x, uv.y}, {uv.x, uv.y + uv.height}, {uv.x + uv.width, uv.y + uv.height}, {uv.x + uv.width, uv.y}};
    Vector2 screen[4];
    for (int i = 0; i < 4; ++i) screen[i] = Vector2(localToScreen * Vector4(local[i], 0, 1));
    list->AddQuad(screen, uvs, color, texture);
}

void Graphic::Describe(Fields<Graphic>& f) {
    f("color", &Graphic::color);
    f("raycastTarget", &Graphic::raycastTarget);
}

Color Graphic::drawColor() const {
    if (override_) return {override_->r, override_->g, override_->b, override_->a * color.a};
    return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a};
}

}  // namespace Engine::UI

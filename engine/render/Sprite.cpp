/*
 * Describes a sprite's fields for loading, checks them once loaded, and works out which part of
 * the texture it shows. PixelRect settles the effective rectangle, and both the bounds check in
 * OnLoaded and UvRect build on it.
 */
#include "engine/render/Sprite.h"

#include "engine/reflect/Content.h"
#include "engine/reflect/ReadContext.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {
using Content::AssetFile;

void Sprite::Describe(Fields<Sprite>& f) {
    f("texture", &Sprite::texture);
    f("rect", &Sprite::rect);
    f("pivot", &Sprite::pivot);
    f("border", &Sprite::border);
    f("pixelsPerUnit", &Sprite::pixelsPerUnit);
}

// The texture check comes first because the bounds check reads the texture's size.
void Sprite::OnLoaded() {
    if (!texture)
        throw ContentError(AssetFile(assetPath), "", "texture",
                           "a sprite needs a texture {\"asset\": \"x.png\"}");
    if (pixelsPerUnit <= 0)
        throw ContentError(AssetFile(assetPath), "", "pixelsPerUnit", "expected a number above 0");
    Rect r = PixelRect();
    if (r.x < 0 || r.y < 0 || r.x + r.width > texture->width() || r.y + r.height > texture->height())
        throw ContentError(AssetFile(assetPath), "", "rect",
                           "the rect lies outside the " + std::to_string(texture->width()) + "x" +
                               std::to_string(texture->height()) + " texture");
}

// Fills the fields directly and does not run the OnLoaded checks, so the caller answers for a rect
// within the texture and a positive pixelsPerUnit.
std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       Vector4 border, float pixelsPerUnit) {
    auto s = std::make_shared<Sprite>();
    s->texture = std::move(texture);
    s->rect = rect;
    s->pivot = pivot;
    s->border = border;
    s->pixelsPerUnit = pixelsPerUnit;
    return s;
}

Rect Sprite::PixelRect() const {
    // Both sizes must be positive; otherwise the rect's position is ignored as well.
    if (rect.width > 0 && rect.height > 0) return rect;
    if (!texture) return {0, 0, 1, 1};
    return {0, 0, float(texture->width()), float(texture->height())};
}

Rect Sprite::UvRect() const {
    if (!texture) return {0, 0, 1, 1};
    Rect r = PixelRect();
    float w = float(texture->width()), h = float(texture->height());
    // On a 64x64 texture the rect (16, 0, 32, 32) becomes (0.25, 0, 0.5, 0.5).
    return {r.x / w, r.y / h, r.width / w, r.height / h};
}

}  // namespace Engine

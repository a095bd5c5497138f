// Sprite: a rectangle of a texture with a pivot, and optional 9-slice borders so that a panel
// or button picture stretches without distorting its corners.
//
// Data asset form (content/<path>.json):
//   { "type": "Sprite", "texture": {"asset": "art/rounded.png"},
//     "rect": [x, y, w, h],        // pixels from the bottom-left; omitted or zero size = whole texture
//     "pivot": [0.5, 0.5],          // normalised within the rect
//     "border": [l, b, r, t],       // pixels kept unstretched on each side
//     "pixelsPerUnit": 100 }        // 100 = one texture pixel per reference UI pixel
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/reflect/Fields.h"
#include "engine/render/Texture2D.h"

namespace Engine {

class Sprite : public Asset {
  public:
    std::shared_ptr<Texture2D> texture;
    Rect rect{};
    Vector2 pivot{0.5f, 0.5f};
    Vector4 border{0, 0, 0, 0};  // left, bottom, right, top in texture pixels
    float pixelsPerUnit = 100;

    static void Describe(Fields<Sprite>& f);
    void OnLoaded() override;

    // A sprite showing `rect` of `texture` (pixels from the bottom-left).
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect,
                                          Vector2 pivot = {0.5f, 0.5f}, Vector4 border = {0, 0, 0, 0},
                                          float pixelsPerUnit = 100);

    // The rect in texture coordinates (0..1), the whole texture when the rect is empty.
    Rect UvRect() const;
    // The effective pixel rect (the whole texture when `rect` has no size).
    Rect PixelRect() const;
    bool HasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};

}  // namespace Engine

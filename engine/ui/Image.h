// Image: a sprite or a plain colour filling the widget's rectangle, tinted by `color`.
//
// `type` (authored as "imageType", since "type" names the component in content files):
//   Simple  the sprite stretched over the rectangle
//   Sliced  9-slice: the sprite's borders keep their size, the middle stretches
//   Filled  a bar: only `fillAmount` (0..1) of the rectangle is drawn, from the fill origin;
//           a sprite with borders keeps its rounded ends at the origin side
// Without a sprite, `cornerRadius` > 0 gives the built-in rounded rectangle with that radius in
// reference pixels (the look of panels and buttons).
#pragma once

#include <memory>

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical };

class Image : public Graphic {
  public:
    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;
    float fillAmount = 1;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // 0: left / bottom, 1: right / top
    float cornerRadius = 0;

    static void Describe(Fields<Image>& f);

    void Populate(const Rect& localRect, const UiDrawContext& ctx) override;

    // The white rounded rectangle behind cornerRadius (9-sliced, radius 64 texture pixels).
    static std::shared_ptr<Sprite> RoundedSprite();
};

}  // namespace Engine::UI

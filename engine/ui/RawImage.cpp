/*
 * Draws a single quad: the chosen part of a texture stretched over the widget's rectangle, in the
 * graphic's final colour.
 */
#include "engine/ui/RawImage.h"

#include "engine/reflect/TypeRegistry.h"

namespace Engine::UI {

void RawImage::Describe(Fields<RawImage>& f) {
    f.Include<Graphic>();
    f("texture", &RawImage::texture);
    f("uvRect", &RawImage::uvRect);
}

void RawImage::Populate(const Rect& r, const UiDrawContext& ctx) {
    ctx.AddRect(r, uvRect, drawColor(), texture.get());
}

}  // namespace Engine::UI

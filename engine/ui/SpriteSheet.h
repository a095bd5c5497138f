// SpriteSheet: a texture cut into a grid of equal glyphs, numbered row by row from the top-left,
// that rich text shows inline with <sprite=N>.
//
// Data asset form: { "type": "SpriteSheet", "texture": {"asset": "art/icons.png"},
//                    "columns": 4, "rows": 1, "count": 4 }   // count defaults to columns * rows
#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/reflect/Fields.h"
#include "engine/render/Texture2D.h"

namespace Engine::UI {

class SpriteSheet : public Asset {
  public:
    std::shared_ptr<Texture2D> texture;
    int columns = 1;
    int rows = 1;
    int count = 0;  // 0: columns * rows

    static void Describe(Fields<SpriteSheet>& f);
    void OnLoaded() override;  // checks the grid; throws ContentError naming the field

    int glyphCount() const { return count > 0 ? count : columns * rows; }
    // Texture coordinates of glyph `index` (0..1, bottom-left origin).
    Rect GlyphUv(int index) const;
    // Width over height of one glyph cell.
    float glyphAspect() const;

    // The sheet rich text uses when a label names none: content "art/icons" if it exists.
    static std::shared_ptr<SpriteSheet> Default();
};

}  // namespace Engine::UI

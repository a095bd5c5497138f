/*
 * Checks a sprite sheet once its fields are loaded, turns glyph indices into texture rectangles,
 * and finds the shared fallback sheet. OnLoaded rejects a bad grid, while the lookups clamp
 * columns and rows to 1 themselves, so a sheet that has not been through that check does not
 * divide by zero.
 */
#include "engine/ui/SpriteSheet.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/Content.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine::UI {
using Content::AssetFile;

void SpriteSheet::Describe(Fields<SpriteSheet>& f) {
    f("texture", &SpriteSheet::texture);
    f("columns", &SpriteSheet::columns);
    f("rows", &SpriteSheet::rows);
    f("count", &SpriteSheet::count);
}

void SpriteSheet::OnLoaded() {
    if (!texture)
        throw ContentError(AssetFile(assetPath), "", "texture",
                           "a sprite sheet needs a texture {\"asset\": \"x.png\"}");
    if (columns < 1) throw ContentError(AssetFile(assetPath), "", "columns", "expected 1 or more");
    if (rows < 1) throw ContentError(AssetFile(assetPath), "", "rows", "expected 1 or more");
    // A count of 0 passes because glyphCount() reads it as the whole grid.
    if (count < 0 || count > columns * rows)
        throw ContentError(AssetFile(assetPath), "", "count",
                           "expected 0 to " + std::to_string(columns * rows) + " (columns x rows)");
}

Rect SpriteSheet::GlyphUv(int index) const {
    int cols = std::max(1, columns), rws = std::max(1, rows);
    int col = index % cols, row = index / cols;
    float w = 1.0f / cols, h = 1.0f / rws;
    // Row 0 is the top row but v grows upwards, hence the flip. With 4 columns and 2 rows, index 5
    // is column 1, row 1, giving {0.25, 0, 0.25, 0.5}.
    return {col * w, 1.0f - (row + 1) * h, w, h};
}

float SpriteSheet::glyphAspect() const {
    if (!texture) return 1;
    float cw = float(texture->width()) / std::max(1, columns),
          ch = float(texture->height()) / std::max(1, rows);
    return ch > 0 ? cw / ch : 1;
}

namespace {
struct DefaultSheet {
    bool tried = false;
    std::shared_ptr<SpriteSheet> sheet;
};
}  // namespace

std::shared_ptr<SpriteSheet> SpriteSheet::Default() {
    Runtime* rt = Runtime::TryCurrent();
    if (!rt) return nullptr;
    DefaultSheet& d = rt->Service<DefaultSheet>();
    if (!d.tried) {
        // Set before the load, so that a missing or broken sheet is tried once per runtime; later
        // calls return null without another load or log line.
        d.tried = true;
        if (!Content::Resolve("art/icons.json").empty()) {
            try {
                d.sheet = Content::Load<SpriteSheet>("art/icons");
            } catch (const std::exception& e) {
                Log::Info(std::string("ui: the default sprite sheet art/icons cannot be used: ") + e.what());
            }
        }
    }
    return d.sheet;
}

}  // namespace Engine::UI

// Font: the DejaVu Sans faces rasterised with stb_truetype into glyph atlases, one atlas per
// face and pixel size (holding the glyphs of the content's GlyphSet), made on first use and kept
// for the process. An atlas is an Alpha8
// Texture2D (drawn white with the coverage as alpha), so drawing text needs nothing beyond
// textured quads.
//
// Building an atlas rasterises a few hundred glyphs, far too long for a frame: Text asks for the
// atlases its labels need when their scene loads (see Text.h), so that frames only find them.
// Once the device has uploaded an atlas its pixels live on the GPU alone; what stays here is the
// glyph metrics and the face's file (for kerning, and to rasterise the atlas again for a new GL
// context).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/GlyphSet.h"

namespace Engine::UI {

enum class FontFace { Regular, Bold };

struct GlyphMetrics {
    float advance = 0;  // pixels
    Rect quad{};        // pixels, relative to the pen on the baseline (y up)
    Rect uv{};          // texture coordinates in the atlas
};

// An atlas texture's size in texels.
struct AtlasSize {
    int width = 0, height = 0;
};

class FontAtlas {
  public:
    // The atlas for a face at an em size in pixels (clamped to 4..256). Null when the font file
    // cannot be read; that is logged once.
    static const FontAtlas* Get(FontFace face, int pixelSize);
    // Starts building the atlases of the list that are not built yet, side by side on worker
    // threads (each the same as Get would build), and returns: the loading thread goes on with
    // the rest of the load meanwhile. Every other call here (Get, IsBuilt, ListTextures...) first
    // waits for what was started. For a scene load, which knows every atlas it needs.
    static void Prebuild(std::vector<std::pair<FontFace, int>> wanted);
    // The atlas size that text of `fontSize` layout units at `pixelScale` screen pixels per unit
    // is drawn from (4..256).
    static int AtlasPixelSize(float fontSize, float pixelScale);
    // Whether Get has built that atlas already; how many atlases have been built in the process.
    static bool IsBuilt(FontFace face, int pixelSize);
    static int BuiltCount();
    // The atlas textures built so far (for the renderer to upload them before they are drawn).
    static void ListTextures(std::vector<const Texture2D*>& out);

    int pixelSize() const { return pixelSize_; }
    float ascent() const { return ascent_; }    // above the baseline, pixels
    float descent() const { return descent_; }  // below the baseline, pixels (negative)
    float lineGap() const { return lineGap_; }
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }
    // Null for a code point outside the atlas's glyph set.
    const GlyphMetrics* Glyph(char32_t codePoint) const;
    float Kerning(char32_t left, char32_t right) const;
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }

    // Where the face's file is looked for.
    static std::vector<std::string> SearchPaths(FontFace face);

    struct Data;

  private:
    FontAtlas() = default;
    // Rasterises an atlas of `size` into `pixels` (width * height zero bytes); touches nothing
    // shared, so atlases can be built on several threads.
    static std::unique_ptr<FontAtlas> Build(const std::shared_ptr<Data>& data, int pixelSize,
                                            const GlyphRanges& glyphs, AtlasSize size,
                                            std::vector<std::uint8_t> pixels);
    // Puts a built atlas's pixels into its texture (on the thread that owns the objects).
    static std::unique_ptr<FontAtlas> WithTexture(std::unique_ptr<FontAtlas> atlas);
    // An atlas is one face at one size holding one glyph set (GlyphSet::Shared's copy).
    using Key = std::tuple<FontFace, int, const GlyphRanges*>;
    static std::map<Key, std::unique_ptr<FontAtlas>>& Cache();
    // Atlases being built by Prebuild; Finish waits for them and puts them in the cache.
    struct Batch;
    static std::vector<std::unique_ptr<Batch>>& Batches();
    static void FinishBatches();
    int pixelSize_ = 0;
    const GlyphRanges* glyphRanges_ = nullptr;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0, scale_ = 1;
    std::shared_ptr<Texture2D> texture_;
    std::vector<std::pair<char32_t, GlyphMetrics>> glyphs_;  // sorted by code point
    std::shared_ptr<Data> data_;
    std::vector<std::uint8_t> pixels_;  // between Build and WithTexture
    int oversampling_ = 1;
    AtlasSize size_;
};

}  // namespace Engine::UI

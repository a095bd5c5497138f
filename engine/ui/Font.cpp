#include "engine/ui/Font.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "engine/core/Log.h"
#include "engine/reflect/Content.h"

namespace Engine::UI {

struct FontAtlas::Data {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
};

namespace {

// Latin-1 plus the punctuation that texts commonly use (dashes, quotes, bullet, ellipsis, euro).
const std::vector<std::pair<char32_t, char32_t>> kRanges = {
    {32, 126},        {160, 255},       {0x2013, 0x2014}, {0x2018, 0x201D},
    {0x2022, 0x2022}, {0x2026, 0x2026}, {0x20AC, 0x20AC}};

std::shared_ptr<FontAtlas::Data> LoadFace(FontFace face) {
    static std::map<FontFace, std::shared_ptr<FontAtlas::Data>> faces;
    static std::map<FontFace, bool> reported;
    if (auto it = faces.find(face); it != faces.end()) return it->second;
    for (const std::string& path : FontAtlas::SearchPaths(face)) {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in) continue;
        auto d = std::make_shared<FontAtlas::Data>();
        d->bytes.resize(std::size_t(std::max<std::streamoff>(0, in.tellg())));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(d->bytes.data()), std::streamsize(d->bytes.size()));
        if (!in) continue;
        if (d->bytes.empty() ||
            !stbtt_InitFont(&d->info, d->bytes.data(), stbtt_GetFontOffsetForIndex(d->bytes.data(), 0)))
            continue;
        faces[face] = d;
        return d;
    }
    if (!reported[face]) {
        reported[face] = true;
        std::string tried;
        for (auto& p : FontAtlas::SearchPaths(face)) tried += (tried.empty() ? "" : ", ") + p;
        Log::Info("ui: cannot read the font (tried " + tried +
                  "); text is not drawn (install fonts-dejavu-core)");
    }
    faces[face] = nullptr;
    return nullptr;
}

}  // namespace

std::vector<std::string> FontAtlas::SearchPaths(FontFace face) {
    const char* file = face == FontFace::Bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    // The system's copy first (fonts-dejavu-core); a packaged game may ship its own under content.
    std::vector<std::string> paths{std::string("/usr/share/fonts/truetype/dejavu/") + file};
    for (const std::string& root : Content::Roots()) paths.push_back(root + "/fonts/" + file);
    return paths;
}

const FontAtlas* FontAtlas::Get(FontFace face, int pixelSize) {
    static std::map<std::pair<FontFace, int>, std::unique_ptr<FontAtlas>> cache;
    pixelSize = std::clamp(pixelSize, 4, 256);
    auto key = std::make_pair(face, pixelSize);
    if (auto it = cache.find(key); it != cache.end()) return it->second.get();

    std::shared_ptr<Data> data = LoadFace(face);
    if (!data) return nullptr;

    auto atlas = std::unique_ptr<FontAtlas>(new FontAtlas());
    atlas->pixelSize_ = pixelSize;
    atlas->data_ = data;
    atlas->scale_ = stbtt_ScaleForMappingEmToPixels(&data->info, float(pixelSize));
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&data->info, &asc, &desc, &gap);
    atlas->ascent_ = asc * atlas->scale_;
    atlas->descent_ = desc * atlas->scale_;
    atlas->lineGap_ = gap * atlas->scale_;

    // Small sizes get 2x2 oversampling for smoother edges; large ones are sharp enough without.
    int over = pixelSize <= 48 ? 2 : 1;
    std::vector<stbtt_pack_range> ranges;
    std::vector<std::vector<stbtt_packedchar>> packed(kRanges.size());
    for (std::size_t i = 0; i < kRanges.size(); ++i) {
        packed[i].resize(kRanges[i].second - kRanges[i].first + 1);
        stbtt_pack_range r{};
        r.font_size = STBTT_POINT_SIZE(float(pixelSize));
        r.first_unicode_codepoint_in_range = int(kRanges[i].first);
        r.num_chars = int(packed[i].size());
        r.chardata_for_range = packed[i].data();
        ranges.push_back(r);
    }
    int side = 128;
    std::vector<unsigned char> coverage;
    for (;; side *= 2) {
        coverage.assign(std::size_t(side) * side, 0);
        stbtt_pack_context ctx;
        if (!stbtt_PackBegin(&ctx, coverage.data(), side, side, 0, 1, nullptr)) return nullptr;
        stbtt_PackSetOversampling(&ctx, over, over);
        int ok = stbtt_PackFontRanges(&ctx, data->bytes.data(), 0, ranges.data(), int(ranges.size()));
        stbtt_PackEnd(&ctx);
        if (ok || side >= 4096) break;
    }

    // The atlas rows come top-down; the texture's run bottom-up.
    atlas->texture_ = std::make_shared<Texture2D>(side, side);
    std::vector<Color32> px(std::size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            px[std::size_t(side - 1 - y) * side + x] = {255, 255, 255, coverage[std::size_t(y) * side + x]};
    atlas->texture_->SetPixels32(px);
    atlas->texture_->Apply();

    for (std::size_t i = 0; i < kRanges.size(); ++i)
        for (std::size_t k = 0; k < packed[i].size(); ++k) {
            stbtt_aligned_quad q;
            float x = 0, y = 0;
            stbtt_GetPackedQuad(packed[i].data(), side, side, int(k), &x, &y, &q, 0);
            GlyphMetrics g;
            g.advance = x;
            g.quad = {q.x0, -q.y1, q.x1 - q.x0, q.y1 - q.y0};
            g.uv = {q.s0, 1 - q.t1, q.s1 - q.s0, q.t1 - q.t0};
            atlas->glyphs_.emplace_back(char32_t(kRanges[i].first + k), g);
        }
    std::sort(atlas->glyphs_.begin(), atlas->glyphs_.end(),
              [](auto& a, auto& b) { return a.first < b.first; });
    const FontAtlas* result = atlas.get();
    cache[key] = std::move(atlas);
    return result;
}

const GlyphMetrics* FontAtlas::Glyph(char32_t cp) const {
    auto it =
        std::lower_bound(glyphs_.begin(), glyphs_.end(), cp, [](auto& e, char32_t c) { return e.first < c; });
    return it != glyphs_.end() && it->first == cp ? &it->second : nullptr;
}

float FontAtlas::Kerning(char32_t left, char32_t right) const {
    return stbtt_GetCodepointKernAdvance(&data_->info, int(left), int(right)) * scale_;
}

}  // namespace Engine::UI

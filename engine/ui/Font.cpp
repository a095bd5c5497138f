#include "engine/ui/Font.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>
#include <thread>

#if __has_include(<sys/mman.h>)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define OH_FONT_MMAP 1
#else
#define OH_FONT_MMAP 0
#endif

#include "engine/core/Log.h"
#include "engine/core/ParallelFor.h"
#include "engine/reflect/Content.h"

namespace Engine::UI {

// A face's file, mapped rather than read: rasterising and kerning touch the outlines and tables
// of a few hundred of its thousands of glyphs, and only those pages take memory (the two DejaVu
// faces read whole were 1.4 MB of heap). Read into memory where it cannot be mapped. A package
// update replaces the file by a new one, which leaves the mapped one whole.
struct FontAtlas::Data {
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    std::vector<unsigned char> read;  // when not mapped
    stbtt_fontinfo info{};
    Data() = default;
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    ~Data() {
#if OH_FONT_MMAP
        if (bytes && read.empty()) munmap(const_cast<unsigned char*>(bytes), size);
#endif
    }
    // False when the file cannot be opened or is empty.
    bool Open(const std::string& path) {
#if OH_FONT_MMAP
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            void* at = mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) {
                // Glyphs are looked up here and there: no read-ahead around each page touched.
                madvise(at, std::size_t(st.st_size), MADV_RANDOM);
                bytes = static_cast<const unsigned char*>(at);
                size = std::size_t(st.st_size);
            }
        }
        ::close(fd);
        if (bytes) return true;
#endif
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in) return false;
        read.resize(std::size_t(std::max<std::streamoff>(0, in.tellg())));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(read.data()), std::streamsize(read.size()));
        if (!in || read.empty()) return false;
        bytes = read.data();
        size = read.size();
        return true;
    }
};

namespace {

std::shared_ptr<FontAtlas::Data> LoadFace(FontFace face) {
    static std::map<FontFace, std::shared_ptr<FontAtlas::Data>> faces;
    static std::map<FontFace, bool> reported;
    if (auto it = faces.find(face); it != faces.end()) return it->second;
    for (const std::string& path : FontAtlas::SearchPaths(face)) {
        auto d = std::make_shared<FontAtlas::Data>();
        if (!d->Open(path)) continue;
        const int offset = stbtt_GetFontOffsetForIndex(d->bytes, 0);
        if (offset < 0 || !stbtt_InitFont(&d->info, d->bytes, offset)) continue;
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

namespace {

int gBuilt = 0;

// The glyph ranges laid out for packing at one size and oversampling.
struct Packing {
    std::vector<stbtt_pack_range> ranges;
    std::vector<std::vector<stbtt_packedchar>> packed;
    Packing(int pixelSize, const GlyphRanges& glyphs) : packed(glyphs.size()) {
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            packed[i].resize(glyphs[i].second - glyphs[i].first + 1);
            stbtt_pack_range r{};
            r.font_size = STBTT_POINT_SIZE(float(pixelSize));
            r.first_unicode_codepoint_in_range = int(glyphs[i].first);
            r.num_chars = int(packed[i].size());
            r.chardata_for_range = packed[i].data();
            ranges.push_back(r);
        }
    }
};

// Packs the glyphs into a width x height atlas and, when `coverage` is given (width * height
// bytes, rows top-down), rasterises them into it. False when they do not all fit (or, rendering,
// when stb_truetype reports a glyph it could not place). Rects are measured and placed before any
// glyph is rasterised, so that trying a size that is too small costs no rasterising; the same
// size gives the same placement as packing and rendering in one call.
bool PackGlyphs(const FontAtlas::Data& data, int over, AtlasSize size, Packing& p, unsigned char* coverage) {
    stbtt_pack_context ctx;
    if (!stbtt_PackBegin(&ctx, coverage, size.width, size.height, 0, 1, nullptr)) return false;
    stbtt_PackSetOversampling(&ctx, unsigned(over), unsigned(over));
    std::size_t count = 0;
    for (auto& r : p.ranges) count += std::size_t(r.num_chars);
    std::vector<stbrp_rect> rects(count);
    const int n = stbtt_PackFontRangesGatherRects(&ctx, &data.info, p.ranges.data(), int(p.ranges.size()),
                                                  rects.data());
    stbtt_PackFontRangesPackRects(&ctx, rects.data(), n);
    bool ok =
        std::all_of(rects.begin(), rects.begin() + n, [](const stbrp_rect& r) { return r.was_packed != 0; });
    if (ok && coverage)
        ok = stbtt_PackFontRangesRenderIntoRects(&ctx, &data.info, p.ranges.data(), int(p.ranges.size()),
                                                 rects.data());
    stbtt_PackEnd(&ctx);
    return ok;
}

// Small sizes get 2x2 oversampling for smoother edges; large ones are sharp enough without.
int OversamplingFor(int pixelSize) {
    return pixelSize <= 48 ? 2 : 1;
}

// The atlas that holds every glyph: the narrowest width, in steps of kAtlasStep from the square
// root of the glyphs' area, whose square they fit in (4096 at most), and of that square only the
// rows the packing fills. Any width and height are good for the GPU; a power-of-two square would
// leave up to three quarters of the texture empty, in memory on the CPU and the GPU alike.
// The glyphs' rects are measured once (their size does not depend on the atlas's) and packed into
// each trial square in turn: the packing PackGlyphs makes for that square. Cutting off the empty
// rows below changes no glyph's place (the packer puts each at the lowest place it fits).
AtlasSize SizeFor(const FontAtlas::Data& data, int pixelSize, const GlyphRanges& glyphs) {
    constexpr int kAtlasStep = 64, kMaxSide = 4096;
    const unsigned over = unsigned(OversamplingFor(pixelSize));
    Packing p(pixelSize, glyphs);
    std::size_t count = 0;
    for (auto& r : p.ranges) count += std::size_t(r.num_chars);
    std::vector<stbrp_rect> measured(count), trial;
    stbtt_pack_context ctx;
    if (!stbtt_PackBegin(&ctx, nullptr, kMaxSide, kMaxSide, 0, 1, nullptr)) return {kMaxSide, kMaxSide};
    stbtt_PackSetOversampling(&ctx, over, over);
    const int n = stbtt_PackFontRangesGatherRects(&ctx, &data.info, p.ranges.data(), int(p.ranges.size()),
                                                  measured.data());
    stbtt_PackEnd(&ctx);
    double area = 0;
    for (int i = 0; i < n; ++i) area += double(measured[std::size_t(i)].w) * measured[std::size_t(i)].h;
    // No square smaller than the glyphs' area holds them: the search starts there.
    for (int side = std::max(kAtlasStep, int(std::sqrt(area)) / kAtlasStep * kAtlasStep);;
         side += kAtlasStep) {
        if (!stbtt_PackBegin(&ctx, nullptr, side, side, 0, 1, nullptr)) return {side, side};
        trial.assign(measured.begin(), measured.begin() + n);
        stbtt_PackFontRangesPackRects(&ctx, trial.data(), n);
        stbtt_PackEnd(&ctx);
        const bool fits =
            std::all_of(trial.begin(), trial.end(), [](const stbrp_rect& r) { return r.was_packed != 0; });
        if (!fits && side < kMaxSide) continue;
        if (!fits) return {side, side};
        // The packer keeps one texel of padding clear at the far edges.
        int used = 0;
        for (const stbrp_rect& r : trial) used = std::max(used, int(r.y) + int(r.h));
        return {side, std::min(side, used + 1)};
    }
}

// Rasterises into `coverage` (width * height zero bytes) the atlas's bytes bottom row first, as
// the texture keeps them (turned over in place: an atlas is up to a few megabytes).
void Rasterise(const FontAtlas::Data& data, int over, AtlasSize size, Packing& p,
               std::vector<std::uint8_t>& coverage) {
    PackGlyphs(data, over, size, p, coverage.data());
    const std::ptrdiff_t w = size.width;
    for (int y = 0; y < size.height / 2; ++y)
        std::swap_ranges(coverage.begin() + y * w, coverage.begin() + (y + 1) * w,
                         coverage.begin() + (size.height - 1 - y) * w);
}

}  // namespace

int FontAtlas::AtlasPixelSize(float fontSize, float pixelScale) {
    return std::clamp(int(std::lround(fontSize * std::max(pixelScale, 0.01f))), 4, 256);
}

int FontAtlas::BuiltCount() {
    FinishBatches();
    return gBuilt;
}

void FontAtlas::ListTextures(std::vector<const Texture2D*>& out) {
    FinishBatches();
    for (auto& [key, atlas] : Cache()) out.push_back(atlas->texture().get());
}

bool FontAtlas::IsBuilt(FontFace face, int pixelSize) {
    FinishBatches();
    return Cache().count({face, std::clamp(pixelSize, 4, 256), &GlyphSet::ForContent()}) > 0;
}

struct FontAtlas::Batch {
    std::vector<std::pair<FontFace, int>> keys;
    const GlyphRanges* glyphs = nullptr;
    std::vector<std::shared_ptr<Data>> faces;
    std::vector<AtlasSize> sizes;
    std::vector<std::vector<std::uint8_t>> pixels;
    std::vector<std::unique_ptr<FontAtlas>> built;
    std::thread thread;

    void Run() {
        ParallelFor(keys.size(), [this](std::size_t i) {
            if (!faces[i]) return;
            // Measured, allocated and zeroed here: the caller's thread (a scene load) neither packs
            // the trial squares nor writes the megabytes and takes their first-touch page faults.
            // The game runs every thread on the one heap (M_ARENA_MAX 1), so the driver's copies
            // still take up the room each one leaves when the device drops it.
            sizes[i] = SizeFor(*faces[i], keys[i].second, *glyphs);
            pixels[i].resize(std::size_t(sizes[i].width) * std::size_t(sizes[i].height), 0);
            built[i] = Build(faces[i], keys[i].second, *glyphs, sizes[i], std::move(pixels[i]));
        });
    }
    ~Batch() {
        if (thread.joinable()) thread.join();
    }
};

std::vector<std::unique_ptr<FontAtlas::Batch>>& FontAtlas::Batches() {
    static std::vector<std::unique_ptr<Batch>> batches;
    return batches;
}

void FontAtlas::FinishBatches() {
    auto& batches = Batches();
    if (batches.empty()) return;
    auto& cache = Cache();
    for (auto& batch : batches) {
        if (batch->thread.joinable()) batch->thread.join();
        for (std::size_t i = 0; i < batch->keys.size(); ++i)
            if (batch->built[i]) {
                cache[{batch->keys[i].first, batch->keys[i].second, batch->glyphs}] =
                    WithTexture(std::move(batch->built[i]));
                ++gBuilt;
            }
    }
    batches.clear();
}

std::map<FontAtlas::Key, std::unique_ptr<FontAtlas>>& FontAtlas::Cache() {
    static std::map<Key, std::unique_ptr<FontAtlas>> cache;
    return cache;
}

const FontAtlas* FontAtlas::Get(FontFace face, int pixelSize) {
    FinishBatches();
    auto& cache = Cache();
    pixelSize = std::clamp(pixelSize, 4, 256);
    const GlyphRanges& glyphs = GlyphSet::ForContent();
    const Key key{face, pixelSize, &glyphs};
    if (auto it = cache.find(key); it != cache.end()) return it->second.get();

    std::shared_ptr<Data> data = LoadFace(face);
    if (!data) return nullptr;
    const AtlasSize size = SizeFor(*data, pixelSize, glyphs);
    std::vector<std::uint8_t> pixels(std::size_t(size.width) * std::size_t(size.height), 0);
    const FontAtlas* result =
        (cache[key] = WithTexture(Build(data, pixelSize, glyphs, size, std::move(pixels)))).get();
    ++gBuilt;
    return result;
}

void FontAtlas::Prebuild(std::vector<std::pair<FontFace, int>> wanted) {
    auto& cache = Cache();
    const GlyphRanges* glyphs = &GlyphSet::ForContent();
    for (auto& w : wanted) w.second = std::clamp(w.second, 4, 256);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::erase_if(wanted, [&](const auto& w) {
        if (cache.count({w.first, w.second, glyphs})) return true;
        for (auto& batch : Batches())
            if (batch->glyphs == glyphs &&
                std::find(batch->keys.begin(), batch->keys.end(), w) != batch->keys.end())
                return true;
        return false;
    });
    if (wanted.empty()) return;
    auto batch = std::make_unique<Batch>();
    Batch& b = *batch;
    b.keys = std::move(wanted);
    b.glyphs = glyphs;
    const std::size_t n = b.keys.size();
    // The faces are read here, on the calling thread; the workers measure and rasterise.
    for (auto& key : b.keys) b.faces.push_back(LoadFace(key.first));
    b.sizes.assign(n, AtlasSize{});
    b.pixels.resize(n);
    b.built.resize(n);
    try {
        b.thread = std::thread([&b] { b.Run(); });
    } catch (const std::system_error&) {
        b.Run();  // no thread to be had: built now
    }
    Batches().push_back(std::move(batch));
}

std::unique_ptr<FontAtlas> FontAtlas::Build(const std::shared_ptr<Data>& data, int pixelSize,
                                            const GlyphRanges& glyphs, AtlasSize size,
                                            std::vector<std::uint8_t> pixels) {
    auto atlas = std::unique_ptr<FontAtlas>(new FontAtlas());
    atlas->pixelSize_ = pixelSize;
    atlas->glyphRanges_ = &glyphs;
    atlas->data_ = data;
    atlas->scale_ = stbtt_ScaleForMappingEmToPixels(&data->info, float(pixelSize));
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&data->info, &asc, &desc, &gap);
    atlas->ascent_ = asc * atlas->scale_;
    atlas->descent_ = desc * atlas->scale_;
    atlas->lineGap_ = gap * atlas->scale_;

    const int over = OversamplingFor(pixelSize);
    Packing packing(pixelSize, glyphs);
    atlas->pixels_ = std::move(pixels);
    Rasterise(*data, over, size, packing, atlas->pixels_);
    atlas->oversampling_ = over;
    atlas->size_ = size;

    for (std::size_t i = 0; i < glyphs.size(); ++i)
        for (std::size_t k = 0; k < packing.packed[i].size(); ++k) {
            stbtt_aligned_quad q;
            float x = 0, y = 0;
            stbtt_GetPackedQuad(packing.packed[i].data(), size.width, size.height, int(k), &x, &y, &q, 0);
            GlyphMetrics g;
            g.advance = x;
            g.quad = {q.x0, -q.y1, q.x1 - q.x0, q.y1 - q.y0};
            g.uv = {q.s0, 1 - q.t1, q.s1 - q.s0, q.t1 - q.t0};
            atlas->glyphs_.emplace_back(char32_t(glyphs[i].first + k), g);
        }
    std::sort(atlas->glyphs_.begin(), atlas->glyphs_.end(),
              [](auto& a, auto& b) { return a.first < b.first; });
    return atlas;
}

std::unique_ptr<FontAtlas> FontAtlas::WithTexture(std::unique_ptr<FontAtlas> atlas) {
    const int over = atlas->oversampling_, pixelSize = atlas->pixelSize_;
    const AtlasSize size = atlas->size_;
    atlas->texture_ = std::make_shared<Texture2D>(size.width, size.height, TextureFormat::Alpha8);
    atlas->texture_->SetAlpha8(std::move(atlas->pixels_));
    atlas->texture_->Apply();
    // Only the GPU keeps the pixels; a new context gets them rasterised again from the face.
    atlas->texture_->KeepOnGpuOnly(
        [data = atlas->data_, glyphs = atlas->glyphRanges_, over, size, pixelSize] {
            Packing again(pixelSize, *glyphs);
            std::vector<std::uint8_t> bytes(std::size_t(size.width) * std::size_t(size.height), 0);
            Rasterise(*data, over, size, again, bytes);
            return bytes;
        });
    return atlas;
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

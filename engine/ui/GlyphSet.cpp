/*
 * Turns a content asset's string of characters into the sorted code point ranges the glyph atlases
 * hold. Loading checks the text, Ranges() merges it with Basic Latin, and Shared() swaps the
 * result for one lasting copy. ForContent() runs that chain once and remembers the outcome in a
 * runtime service. Equal lists share a copy, so two sets can be told apart by address.
 */
#include "engine/ui/GlyphSet.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/Content.h"
#include "engine/ui/TextLayout.h"

namespace Engine::UI {

void GlyphSet::Describe(Fields<GlyphSet>& f) {
    f("characters", &GlyphSet::characters);
}

void GlyphSet::OnLoaded() {
    const std::u32string decoded = DecodeUtf8(characters);
    // The decoded U+FFFD counts as a sign of bad bytes unless the text spells that character
    // itself, as the bytes EF BF BD.
    const bool replacementWritten = characters.find("\xEF\xBF\xBD") != std::string::npos;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const char32_t c = decoded[i];
        if (c == U'\uFFFD' && !replacementWritten)
            throw ContentError(Content::AssetFile(assetPath), "", "characters",
                               "expected UTF-8 text; character " + std::to_string(i + 1) + " is not");
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            throw ContentError(
                Content::AssetFile(assetPath), "", "characters",
                std::string("expected printable characters; ") + code + " is a control character");
        }
    }
}

GlyphRanges GlyphSet::Ranges() const {
    std::u32string points = DecodeUtf8(characters);
    // Sorting first means a character need only be compared with the last range.
    std::sort(points.begin(), points.end());
    GlyphRanges ranges{{0x20, 0x7E}};
    for (char32_t c : points) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;  // OnLoaded refuses these
        auto& last = ranges.back();
        // Drops repeats and whatever Basic Latin already covers. Sorted E9, E9, EA opens {E9,E9},
        // skips the second E9 here, then grows the range to {E9,EA}.
        if (c <= last.second) continue;
        if (c == last.second + 1)
            last.second = c;
        else
            ranges.emplace_back(c, c);
    }
    return ranges;
}

const GlyphRanges& GlyphSet::Shared(const GlyphRanges& ranges) {
    static std::mutex lock;
    // Held by pointer so that a list keeps its address when the vector grows; callers hold
    // references into it.
    static std::vector<std::unique_ptr<const GlyphRanges>> kept;
    std::lock_guard<std::mutex> hold(lock);
    for (auto& k : kept)
        if (*k == ranges) return *k;
    kept.push_back(std::make_unique<const GlyphRanges>(ranges));
    return *kept.back();
}

const GlyphRanges& GlyphSet::Default() {
    static const GlyphRanges& ranges = Shared({{0x20, 0x7E},
                                               {0xA0, 0xFF},
                                               {0x2013, 0x2014},
                                               {0x2018, 0x201D},
                                               {0x2022, 0x2022},
                                               {0x2026, 0x2026},
                                               {0x20AC, 0x20AC}});
    return ranges;
}

namespace {
// One slot per runtime; null means the lookup has not been made yet.
struct ContentGlyphs {
    const GlyphRanges* ranges = nullptr;
};
}  // namespace

const GlyphRanges& GlyphSet::ForContent() {
    Runtime* rt = Runtime::TryCurrent();
    if (!rt) return Default();
    ContentGlyphs& chosen = rt->Service<ContentGlyphs>();
    if (!chosen.ranges) {
        // Set before the load is tried, so a missing, mistyped or failing set leaves the default
        // in place and is not tried again.
        chosen.ranges = &Default();
        if (!Content::Resolve("fonts/Glyphs.json").empty()) {
            try {
                if (auto set = Content::Load<GlyphSet>("fonts/Glyphs"))
                    chosen.ranges = &Shared(set->Ranges());
                else
                    Log::Info("ui: " + Content::AssetFile("fonts/Glyphs") +
                              " is not a GlyphSet; the glyph atlases hold Latin-1");
            } catch (const std::exception& e) {
                Log::Info(std::string(
                              "ui: the glyph set fonts/Glyphs cannot be used (the atlases hold Latin-1): ") +
                          e.what());
            }
        }
    }
    return *chosen.ranges;
}

}  // namespace Engine::UI

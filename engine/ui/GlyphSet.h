// GlyphSet: the characters the glyph atlases hold. Basic Latin (U+0020 to U+007E) is always
// there, for the numbers, prices and texts the code writes; a set adds the characters beyond it
// that the content's texts use. Every character is a glyph in every atlas (each face and size),
// so a game lists what its texts need and no more. A character no atlas holds is drawn as "?".
//
// Data asset form (content fonts/Glyphs.json, the set of the game's texts):
//   { "type": "GlyphSet", "characters": "·é€" }
// Without that file the atlases hold Latin-1 and the punctuation texts commonly use (dashes,
// curly quotes, bullet, ellipsis, euro).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/reflect/Fields.h"

namespace Engine::UI {

// Inclusive code point ranges, sorted, none touching another.
using GlyphRanges = std::vector<std::pair<char32_t, char32_t>>;

class GlyphSet : public Asset {
  public:
    std::string characters;  // UTF-8: printable characters, any order, repeats allowed

    static void Describe(Fields<GlyphSet>& f);
    // Throws ContentError on "characters" when it is not UTF-8 or holds a control character.
    void OnLoaded() override;

    // Basic Latin and the characters, as ranges.
    GlyphRanges Ranges() const;

    // The ranges the current runtime's atlases hold: those of content "fonts/Glyphs" when the
    // content has it, else Default(); with no runtime, Default(). Looked up once per runtime; a
    // set that fails to load is logged, naming the file and the field, and Default() is used.
    // The reference stays valid for the process (equal sets share one), so it names the set.
    static const GlyphRanges& ForContent();
    static const GlyphRanges& Default();
    // The one lasting copy of `ranges`.
    static const GlyphRanges& Shared(const GlyphRanges& ranges);
};

}  // namespace Engine::UI

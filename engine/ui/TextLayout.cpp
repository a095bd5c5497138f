/*
 * Turns a label's UTF-8 string into positioned glyph rectangles. ParseRichText decodes the string
 * and splits it into runs of one style; LayoutText turns the runs into atoms, breaks them into
 * lines, then places the lines from the top down and emits the glyphs that have something to draw.
 * Breaking has to finish before placing, since the vertical alignment depends on the number of
 * lines and kerning on the final neighbours. TextLayoutCache wraps this and repeats the work only
 * when an input differs.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/ui/Font.h"
#include "engine/ui/SpriteSheet.h"

namespace Engine::UI {

std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the number of continuation bytes, or -1 for a byte
        // that cannot start a sequence. For C3 A9, 0xC3 >> 5 is 6, so one byte follows; the lead
        // leaves 3, and (3 << 6) | 0x29 is U+00E9.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // The last continuation byte must lie inside the string, so a sequence cut off at the end
        // is bad and the loop below does not read past it.
        bool bad = extra < 0 || i + std::size_t(extra) >= s.size() + (extra > 0 ? 0 : 1);
        for (int k = 1; !bad && k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) bad = true;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (bad) {
            out.push_back(U'\uFFFD');
            // Skips one byte only, so that a valid character right after a broken lead byte is
            // still decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += std::size_t(extra) + 1;
    }
    return out;
}

namespace {

// Used for the inside of tags only, which are compared as plain ASCII; the visible text keeps its
// code points.
std::string Narrow(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) out.push_back(c < 128 ? char(c) : '?');
    return out;
}

bool ParseIndex(const std::string& s, int& out) {
    std::string v = s;
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // The limit of six digits keeps atoi within int. A sign, a space or an empty value fails, and
    // `out` is then left as it was.
    if (v.empty() || v.size() > 6 ||
        !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    out = std::atoi(v.c_str());
    return true;
}

}  // namespace

std::vector<TextRun> ParseRichText(const std::string& utf8, const TextStyle& style) {
    std::u32string text = DecodeUtf8(utf8);
    std::vector<TextRun> runs;
    // The bottom entry of each stack is the label's own style. Closing tags pop only above it, so
    // back() is always valid and an unmatched closing tag shows as text.
    std::vector<bool> boldStack{style.bold};
    std::vector<Color> colorStack{style.color};
    auto append = [&](char32_t c) {
        // A sprite run holds no text, so characters after it start a new run even in the same
        // style.
        if (runs.empty() || runs.back().spriteIndex >= 0 || runs.back().bold != boldStack.back() ||
            !(runs.back().color == colorStack.back()))
            runs.push_back({U"", boldStack.back(), colorStack.back(), -1});
        runs.back().text.push_back(c);
    };
    int sheetCount = style.sprites ? style.sprites->glyphCount() : 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (style.richText && text[i] == U'<') {
            std::size_t close = text.find(U'>', i + 1);
            if (close != std::u32string::npos) {
                std::string tag = Narrow(text.substr(i + 1, close - i - 1));
                bool handled = true;
                int index = 0;
                if (tag.rfind("sprite=", 0) == 0 && ParseIndex(tag.substr(7), index) && index < sheetCount) {
                    runs.push_back({U"", boldStack.back(), colorStack.back(), index});
                } else if (tag == "b") {
                    boldStack.push_back(true);
                } else if (tag == "/b" && boldStack.size() > 1) {
                    boldStack.pop_back();
                } else if (tag.rfind("color=", 0) == 0) {
                    try {
                        Color c = Color::FromHex(tag.substr(6));
                        // The label's alpha multiplies in, so coloured words fade with the rest: a
                        // tag alpha of 1 in a label at 0.5 draws at 0.5.
                        colorStack.push_back({c.r, c.g, c.b, c.a * style.color.a});
                    } catch (const std::exception&) {
                        handled = false;
                    }
                } else if (tag == "/color" && colorStack.size() > 1) {
                    colorStack.pop_back();
                } else {
                    handled = false;
                }
                if (handled) {
                    // The loop's own increment then steps past the '>'. An unhandled tag falls
                    // through instead, adding just its '<' here and the other characters on later
                    // turns.
                    i = close;
                    continue;
                }
            }
        }
        append(text[i]);
    }
    return runs;
}

TextLayoutResult LayoutText(const std::string& text, const TextStyle& style, Rect box, float pixelScale) {
    TextLayoutResult result;
    if (style.fontSize <= 0) return result;
    const int atlasSize = FontAtlas::AtlasPixelSize(style.fontSize, pixelScale);
    const FontAtlas* regular = FontAtlas::Get(FontFace::Regular, atlasSize);
    if (!regular) return result;
    const FontAtlas* bold = nullptr;                                  // built only when a run is bold
    // A 32-unit font on a 64-pixel atlas gives 0.5, so a glyph 20 pixels wide takes 10 units.
    const float unit = style.fontSize / float(regular->pixelSize());  // layout units per atlas pixel
    result.ascent = regular->ascent() * unit;
    result.descent = regular->descent() * unit;
    result.lineHeight = regular->lineHeight() * unit * style.lineSpacing;

    struct Atom {
        char32_t cp = 0;
        const FontAtlas* atlas = nullptr;
        const GlyphMetrics* glyph = nullptr;
        Color color;
        int sprite = -1;
        float advance = 0;
        float kern = 0;  // towards the atom before it on its line, set when the line is placed
    };
    const float spriteHeight = result.ascent;
    const float spriteWidth = spriteHeight * (style.sprites ? style.sprites->glyphAspect() : 1.0f);

    std::vector<std::vector<Atom>> lines(1);
    const bool wrap = style.wordWrap && box.width > 0;
    auto width = [&](const std::vector<Atom>& line) {
        float w = 0;
        for (auto& a : line) w += a.advance;
        return w;
    };
    auto isSpace = [](char32_t c) { return c == U' ' || c == U'\t'; };
    std::size_t lastBreak = 0;  // atoms of the current line before this index may stay on it
    for (const TextRun& run : ParseRichText(text, style)) {
        std::vector<Atom> atoms;
        if (run.spriteIndex >= 0) {
            // Sprites keep their own colours: they are tinted white and take only the alpha of the
            // surrounding text.
            atoms.push_back({0, nullptr, nullptr, Color{1, 1, 1, run.color.a}, run.spriteIndex, spriteWidth});
        } else {
            if (run.bold && !bold) {
                bold = FontAtlas::Get(FontFace::Bold, atlasSize);
                if (!bold) bold = regular;
            }
            const FontAtlas* atlas = run.bold ? bold : regular;
            for (char32_t c : run.text) {
                if (c == U'\n') {
                    // The atlas pointer is what marks this atom as a line break in the loop below;
                    // it has no glyph and no advance.
                    atoms.push_back({c, atlas, nullptr, run.color, -1, 0});
                    continue;
                }
                if (c == U'\t') c = U' ';
                const GlyphMetrics* g = atlas->Glyph(c);
                // The code point changes along with the glyph, so that kerning is looked up for
                // the character drawn.
                if (!g) g = atlas->Glyph(U'?'), c = U'?';
                atoms.push_back({c, atlas, g, run.color, -1, g ? g->advance * unit : 0});
            }
        }
        for (Atom& a : atoms) {
            auto& line = lines.back();
            if (a.cp == U'\n' && a.sprite < 0 && a.atlas) {
                lines.emplace_back();
                lastBreak = 0;
                continue;
            }
            bool space = a.sprite < 0 && isSpace(a.cp);
            // Spaces do not start a new line; they may hang over the edge and are trimmed later.
            // The 0.01 absorbs rounding. With a box of 100 and advances of 12, "aaaa bbbb" reaches
            // 96 before the last b; 108 does not fit, so "bbb" is carried down and the last b
            // joins it.
            if (wrap && !space && !line.empty() && width(line) + a.advance > box.width + 0.01f) {
                std::vector<Atom> carry;
                // Move the word in progress to the next line; a word with no space before it
                // on this line is broken where it stands.
                if (lastBreak > 0 && lastBreak < line.size()) {
                    carry.assign(line.begin() + long(lastBreak), line.end());
                    line.resize(lastBreak);
                }
                // This may reallocate `lines` and leave `line` dangling, so the push below goes
                // through lines.back(). The carried atoms contain no space, hence no break point
                // on the new line yet.
                lines.emplace_back(std::move(carry));
                lastBreak = 0;
            }
            lines.back().push_back(a);
            if (space) lastBreak = lines.back().size();
        }
    }

    // Vertical placement of the block of lines.
    const float block = lines.size() * result.lineHeight;
    float top = box.y + box.height;
    switch (style.alignment) {
        case TextAnchor::MiddleLeft:
        case TextAnchor::MiddleCenter:
        case TextAnchor::MiddleRight:
            // A block 40 high in a box 100 high at y 0 gets its top at 70 and ends at 30.
            top = box.y + (box.height + block) / 2;
            break;
        case TextAnchor::LowerLeft:
        case TextAnchor::LowerCenter:
        case TextAnchor::LowerRight:
            top = box.y + block;
            break;
        default:
            break;
    }
    // Relies on TextAnchor listing left, centre, right within each row: MiddleRight is 5, and 5 %
    // 3 is 2.
    const int column = int(style.alignment) % 3;  // 0 left, 1 centre, 2 right

    float widest = 0;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        auto& line = lines[li];
        // Trailing spaces take no room at the end of a line.
        std::size_t end = line.size();
        while (end > 0 && line[end - 1].sprite < 0 && isSpace(line[end - 1].cp)) --end;
        // Each pair's kerning is looked up once, here, and used again for the pen below.
        float lineWidth = 0;
        for (std::size_t k = 0; k < end; ++k) {
            Atom& a = line[k];
            // Only neighbours from the same atlas are kerned, so regular against bold, or text
            // against a sprite, gets 0.
            a.kern = k > 0 && a.atlas && line[k - 1].atlas && a.atlas == line[k - 1].atlas
                         ? a.atlas->Kerning(line[k - 1].cp, a.cp) * unit
                         : 0;
            lineWidth += a.advance;
            lineWidth += a.kern;
        }
        widest = std::max(widest, lineWidth);
        TextLine tl;
        tl.baseline = top - result.ascent - li * result.lineHeight;
        tl.width = lineWidth;
        tl.left = column == 0   ? box.x
                  : column == 1 ? box.x + (box.width - lineWidth) / 2
                                : box.x + box.width - lineWidth;
        result.lines.push_back(tl);

        float pen = tl.left;
        for (std::size_t k = 0; k < end; ++k) {
            const Atom& a = line[k];
            pen += a.kern;
            LaidGlyph g;
            g.line = int(li);
            g.color = a.color;
            g.codePoint = a.cp;
            if (a.sprite >= 0) {
                g.rect = {pen, tl.baseline, spriteWidth, spriteHeight};
                g.uv = style.sprites->GlyphUv(a.sprite);
                g.texture = style.sprites->texture.get();
                g.spriteIndex = a.sprite;
                result.glyphs.push_back(g);
            } else if (a.glyph && a.glyph->quad.width > 0 && a.glyph->quad.height > 0) {
                // Glyphs without an area, such as a space, emit nothing, but the pen still
                // advances past them.
                const Rect& q = a.glyph->quad;
                g.rect = {pen + q.x * unit, tl.baseline + q.y * unit, q.width * unit, q.height * unit};
                g.uv = a.glyph->uv;
                g.texture = a.atlas->texture().get();
                result.glyphs.push_back(g);
            }
            pen += a.advance;
        }
    }
    result.preferredSize = {widest, block};
    return result;
}

}  // namespace Engine::UI

namespace Engine::UI {

// The returned reference points into the cache, and its contents are replaced by the next call
// whose inputs differ. Styles compare the sprite sheet by pointer, so editing a sheet in place
// does not cause a new layout.
const TextLayoutResult& TextLayoutCache::Get(const std::string& text, const TextStyle& style, Rect box,
                                             float pixelScale) {
    if (!valid_ || text != text_ || !(style == style_) || !(box == box_) || pixelScale != pixelScale_) {
        // The result is stored before the keys, so if the layout throws, the old keys still match
        // the old result.
        result_ = LayoutText(text, style, box, pixelScale);
        text_ = text;
        style_ = style;
        box_ = box;
        pixelScale_ = pixelScale;
        valid_ = true;
        ++layouts_;
    }
    return result_;
}

}  // namespace Engine::UI

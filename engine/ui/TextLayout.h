// Text layout: rich-text parsing and line layout for Text labels, without any GPU state.
//
// Rich text understood: <sprite=N> (glyph N of the label's sprite sheet, sitting on the
// baseline, as tall as the font's ascent), <b>...</b>, <color=#RRGGBB>...</color> (or
// #RRGGBBAA). Anything else in angle brackets, and a sprite index the sheet does not have, is
// shown as written. "\n" breaks the line; word wrap breaks at spaces, or inside a word that is
// wider than the box.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {
class Texture2D;
}

namespace Engine::UI {

class SpriteSheet;

// UTF-8 to code points; each malformed byte becomes U+FFFD, so that bad input still shows.
std::u32string DecodeUtf8(const std::string& s);

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextStyle {
    float fontSize = 32;  // em size in layout units (reference pixels)
    bool bold = false;
    Color color{0.18f, 0.165f, 0.227f, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = true;
    float lineSpacing = 1;  // multiple of the font's line height
    bool richText = true;
    const SpriteSheet* sprites = nullptr;
    bool operator==(const TextStyle&) const = default;
};

// One piece of parsed text with its style, or one inline sprite.
struct TextRun {
    std::u32string text;
    bool bold = false;
    Color color;
    int spriteIndex = -1;  // >= 0: this run is the sprite glyph
};

std::vector<TextRun> ParseRichText(const std::string& utf8, const TextStyle& style);

struct LaidGlyph {
    Rect rect{};  // layout units
    Rect uv{};
    Color color;
    const Texture2D* texture = nullptr;
    int spriteIndex = -1;  // >= 0 for inline sprites
    int line = 0;
    char32_t codePoint = 0;
};

struct TextLine {
    float baseline = 0;  // y in layout units
    float width = 0;
    float left = 0;
};

struct TextLayoutResult {
    std::vector<LaidGlyph> glyphs;
    std::vector<TextLine> lines;
    float ascent = 0, descent = 0, lineHeight = 0;  // layout units
    Vector2 preferredSize{0, 0};                    // the text's extent without wrapping limits
};

// Lays `text` out inside `box` (layout units, origin at its bottom-left). `pixelScale` is screen
// pixels per layout unit: it picks the glyph atlas so that text is sharp on screen.
TextLayoutResult LayoutText(const std::string& text, const TextStyle& style, Rect box, float pixelScale = 1);

// The last layout of one label, made again only when something that shapes it changes: the text,
// any style setting (size, face, colour, alignment, wrapping, spacing, rich text, sprite sheet),
// the box or the pixel scale (which picks the atlas). A colour change lays out again too, since
// <color> tags mix with it; colours change seldom (a tint, a disabled state), text not at all in
// most frames.
class TextLayoutCache {
  public:
    const TextLayoutResult& Get(const std::string& text, const TextStyle& style, Rect box, float pixelScale);
    // Layouts made so far (a new one for each change of input).
    int layoutCount() const { return layouts_; }

  private:
    bool valid_ = false;
    std::string text_;
    TextStyle style_;
    Rect box_{};
    float pixelScale_ = 1;
    TextLayoutResult result_;
    int layouts_ = 0;
};

}  // namespace Engine::UI

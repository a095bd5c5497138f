#include "engine/ui/Text.h"

#include "engine/core/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/RectTransformUtility.h"

namespace Engine::UI {

Text::Text() {
    raycastTarget = false;
    color = Color{0.18f, 0.165f, 0.227f, 1};  // the dark text colour
}

void Text::Describe(Fields<Text>& f) {
    f.Include<Graphic>();
    f("text", &Text::text);
    f("fontSize", &Text::fontSize);
    f("bold", &Text::bold);
    f("alignment", &Text::alignment);
    f("wordWrap", &Text::wordWrap);
    f("lineSpacing", &Text::lineSpacing);
    f("richText", &Text::richText);
    f("spriteSheet", &Text::spriteSheet);
}

TextStyle Text::style() const {
    TextStyle s;
    s.fontSize = fontSize;
    s.bold = bold;
    s.color = drawColor();
    s.alignment = alignment;
    s.wordWrap = wordWrap;
    s.lineSpacing = lineSpacing;
    s.richText = richText;
    return s;
}

TextLayoutResult Text::Layout(float pixelScale) const {
    TextStyle s = style();
    std::shared_ptr<SpriteSheet> sheet = spriteSheet ? spriteSheet : SpriteSheet::Default();
    s.sprites = sheet.get();
    Rect r{};
    if (auto* rt = dynamic_cast<RectTransform*>(transform())) r = RectTransformUtility::GetRect(*rt);
    return LayoutText(text, s, r, pixelScale);
}

void Text::Populate(const Rect& localRect, const UiDrawContext& ctx) {
    if (text.empty()) return;
    TextStyle s = style();
    std::shared_ptr<SpriteSheet> sheet = spriteSheet ? spriteSheet : SpriteSheet::Default();
    s.sprites = sheet.get();
    TextLayoutResult layout = LayoutText(text, s, localRect, ctx.pixelScale);
    for (const LaidGlyph& g : layout.glyphs) ctx.AddRect(g.rect, g.uv, g.color, g.texture);
}

}  // namespace Engine::UI

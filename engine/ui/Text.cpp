#include "engine/ui/Text.h"

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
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

TextStyle Text::DrawStyle() const {
    TextStyle s = style();
    std::shared_ptr<SpriteSheet> sheet = spriteSheet ? spriteSheet : SpriteSheet::Default();
    s.sprites = sheet.get();  // the default sheet lives as long as the runtime
    return s;
}

TextLayoutResult Text::Layout(float pixelScale) const {
    Rect r{};
    if (auto* rt = dynamic_cast<RectTransform*>(transform())) r = RectTransformUtility::GetRect(*rt);
    return cache_.Get(text, DrawStyle(), r, pixelScale);
}

void Text::Populate(const Rect& localRect, const UiDrawContext& ctx) {
    if (text.empty()) return;
    const TextLayoutResult& layout = cache_.Get(text, DrawStyle(), localRect, ctx.pixelScale);
    for (const LaidGlyph& g : layout.glyphs) ctx.AddRect(g.rect, g.uv, g.color, g.texture);
}

void Text::AtlasesNeeded(std::vector<std::pair<FontFace, int>>& out) const {
    if (!(fontSize > 0)) return;
    const Canvas* canvas = RectTransformUtility::RootCanvas(*gameObject());
    const int size = FontAtlas::AtlasPixelSize(fontSize, canvas ? canvas->scaleFactor() : 1.0f);
    out.emplace_back(FontFace::Regular, size);
    if (bold || (richText && text.find("<b>") != std::string::npos)) out.emplace_back(FontFace::Bold, size);
}

void Text::PrebakeAtlases() const {
    std::vector<std::pair<FontFace, int>> wanted;
    AtlasesNeeded(wanted);
    for (auto [face, size] : wanted) FontAtlas::Get(face, size);
}

namespace {

// Marks that a runtime bakes the atlases of each scene it loads.
struct AtlasBaking {
    bool subscribed = false;
};

void PrebakeLoadedLabels() {
    std::vector<std::pair<FontFace, int>> wanted;
    for (Text* label : FindObjectsByType<Text>(FindObjectsInactive::Include)) label->AtlasesNeeded(wanted);
    FontAtlas::Prebuild(std::move(wanted));
}

}  // namespace

void Text::Awake() {
    Runtime* runtime = Runtime::TryCurrent();
    if (!runtime) {
        PrebakeAtlases();
        return;
    }
    AtlasBaking& baking = runtime->Service<AtlasBaking>();
    if (!baking.subscribed) {
        // The handler lives as long as the runtime, which owns the event.
        runtime->sceneLoaded.Add([](SceneHandle, LoadSceneMode) { PrebakeLoadedLabels(); });
        baking.subscribed = true;
    }
    // A label of a scene being loaded gets its atlases with the rest of the scene's, when it is done.
    if (!runtime->IsLoadingScenes()) PrebakeAtlases();
}

}  // namespace Engine::UI

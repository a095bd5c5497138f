// Text: a rich-text label drawn in DejaVu Sans (or Sans Bold) inside its rectangle.
// See TextLayout.h for the tags it understands. Inline sprites come from `spriteSheet`, or from
// the default sheet (content "art/icons") when the label names none.
// Labels do not catch pointer input unless raycastTarget is set, so that a button's caption
// leaves its clicks to the button.
//
// A label keeps its last layout and lays out again only when its text, style, rectangle or
// canvas scale changes (TextLayoutCache). The glyph atlases it needs are built when it loads:
// for every label of a scene (inactive ones too, such as a screen shown at the end of a level)
// when that scene has loaded, side by side on worker threads, and at its Awake for a label made
// outside a scene load, so that a frame never stops to rasterise a font.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/SpriteSheet.h"
#include "engine/ui/TextLayout.h"

namespace Engine::UI {

enum class FontFace;  // Font.h

class Text : public Graphic {
  public:
    Text();

    std::string text;
    float fontSize = 32;
    bool bold = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = true;
    float lineSpacing = 1;
    bool richText = true;
    std::shared_ptr<SpriteSheet> spriteSheet;

    static void Describe(Fields<Text>& f);

    void SetText(std::string value) { text = std::move(value); }
    TextStyle style() const;
    // The layout in the label's current rectangle (local units, relative to the pivot).
    TextLayoutResult Layout(float pixelScale = 1) const;
    // Builds, if missing, the atlases this label draws from at its root canvas's scale.
    void PrebakeAtlases() const;
    // Adds those atlases (face and pixel size) to `out`.
    void AtlasesNeeded(std::vector<std::pair<FontFace, int>>& out) const;
    const TextLayoutCache& layoutCache() const { return cache_; }

    void Awake() override;
    void Populate(const Rect& localRect, const UiDrawContext& ctx) override;

  private:
    TextStyle DrawStyle() const;  // style() with the sprite sheet it draws from
    mutable TextLayoutCache cache_;
};

}  // namespace Engine::UI

OH_ENUM_NAMES(Engine::UI::TextAnchor, {"UpperLeft", Engine::UI::TextAnchor::UpperLeft},
              {"UpperCenter", Engine::UI::TextAnchor::UpperCenter},
              {"UpperRight", Engine::UI::TextAnchor::UpperRight},
              {"MiddleLeft", Engine::UI::TextAnchor::MiddleLeft},
              {"MiddleCenter", Engine::UI::TextAnchor::MiddleCenter},
              {"MiddleRight", Engine::UI::TextAnchor::MiddleRight},
              {"LowerLeft", Engine::UI::TextAnchor::LowerLeft},
              {"LowerCenter", Engine::UI::TextAnchor::LowerCenter},
              {"LowerRight", Engine::UI::TextAnchor::LowerRight});

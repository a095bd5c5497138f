#include "engine/ui/UiModule.h"

#include "engine/core/Runtime.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/GlyphSet.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SpriteSheet.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILineRenderer.h"
#include "engine/ui/UiSystem.h"

namespace Engine {

namespace {

// What the loaded scenes' user interface draws from, hidden screens included, for the renderer
// to upload before a frame needs it: images' sprites, raw images, the sprite sheets of labels
// with inline sprites and every glyph atlas (labels bake theirs when their scene loads); and the
// white texture (null) when there is anything to draw at all.
void ListUiTextures(Runtime& runtime, std::vector<const Texture2D*>& out) {
    runtime.ForEachComponent(true, [&](Component* c) {
        if (dynamic_cast<UI::Graphic*>(c)) out.push_back(nullptr);
        if (auto* image = dynamic_cast<UI::Image*>(c)) {
            if (image->sprite && image->sprite->texture)
                out.push_back(image->sprite->texture.get());
            else if (image->cornerRadius > 0)
                out.push_back(UI::Image::RoundedSprite()->texture.get());
        } else if (auto* raw = dynamic_cast<UI::RawImage*>(c)) {
            if (raw->texture) out.push_back(raw->texture.get());
        } else if (auto* text = dynamic_cast<UI::Text*>(c)) {
            if (text->richText && text->text.find("<sprite") != std::string::npos) {
                auto sheet = text->spriteSheet ? text->spriteSheet : UI::SpriteSheet::Default();
                if (sheet && sheet->texture) out.push_back(sheet->texture.get());
            }
        }
        return true;
    });
    UI::FontAtlas::ListTextures(out);
}

}  // namespace

void RegisterUiModule() {
    RegisterRenderModule();
    TypeRegistry::RegisterComponent<UI::Button>("Button");
    TypeRegistry::RegisterAsset<UI::GlyphSet>("GlyphSet");
    TypeRegistry::RegisterComponent<Canvas>("Canvas");
    TypeRegistry::RegisterComponent<UI::HorizontalLayoutGroup>("HorizontalLayoutGroup");
    TypeRegistry::RegisterComponent<UI::Image>("Image");
    TypeRegistry::RegisterComponent<UI::RawImage>("RawImage");
    TypeRegistry::RegisterComponent<UI::Slider>("Slider");
    TypeRegistry::RegisterAsset<UI::SpriteSheet>("SpriteSheet");
    TypeRegistry::RegisterComponent<UI::Text>("Text");
    TypeRegistry::RegisterComponent<UI::UILineRenderer>("UILineRenderer");
    static const bool plugged = [] {
        UI::UiSystem::RegisterPasses();
        GraphicsDevice::AddWarmUpSource(ListUiTextures);
        return true;
    }();
    (void)plugged;
}

}  // namespace Engine

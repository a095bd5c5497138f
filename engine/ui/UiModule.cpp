#include "engine/ui/UiModule.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SpriteSheet.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILineRenderer.h"
#include "engine/ui/UiSystem.h"

namespace Engine {

void RegisterUiModule() {
    RegisterRenderModule();
    TypeRegistry::RegisterComponent<UI::Button>("Button");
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
        return true;
    }();
    (void)plugged;
}

}  // namespace Engine

/*
 * Registers the render module, the GuiTexture component and the overlay pass; a static initialiser
 * keeps repeated calls from adding the pass twice.
 */
#include "engine/gui/GuiModule.h"

#include "engine/gui/GUI.h"
#include "engine/gui/GuiTexture.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/RenderModule.h"

namespace Engine {

void RegisterGuiModule() {
    RegisterRenderModule();
    TypeRegistry::RegisterComponent<GuiTexture>("GuiTexture");
    static const bool plugged = [] {
        GUI::RegisterOverlayPass();
        return true;
    }();
    (void)plugged;
}

}  // namespace Engine

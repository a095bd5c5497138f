/*
 * Registers the paper types after the interface module they build on.
 */
#include "game/minigames/paper/PaperModule.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/UiModule.h"
#include "game/minigames/paper/LineRenderView.h"
#include "game/minigames/paper/LineRendererPaperView.h"
#include "game/minigames/paper/TexturePaperView.h"

namespace {
template <class T>
void Component(const char* name) {
    // Looks the type up first, so a second call of RegisterPaperModule does not register it twice.
    if (!Engine::TypeRegistry::Get().Find<T>()) Engine::TypeRegistry::RegisterComponent<T>(name);
}
}  // namespace

void RegisterPaperModule() {
    // The sheet, its text and the strokes' line are the interface's.
    Engine::RegisterUiModule();
    Component<LineRenderView>("LineRenderView");
    Component<LineRendererPaperView>("LineRendererPaperView");
    Component<TexturePaperView>("TexturePaperView");
}

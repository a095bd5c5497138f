#include "game/minigames/paper/PaperModule.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/UILineRenderer.h"
#include "game/minigames/paper/LineRenderView.h"
#include "game/minigames/paper/LineRendererPaperView.h"
#include "game/minigames/paper/TexturePaperView.h"

namespace {
template <class T>
void Component(const char* name) {
    if (!Engine::TypeRegistry::Get().Find<T>()) Engine::TypeRegistry::RegisterComponent<T>(name);
}
}  // namespace

void RegisterPaperModule() {
    // The stroke template's line.
    Engine::UI::RegisterUILineRenderer();
    Component<LineRenderView>("LineRenderView");
    Component<LineRendererPaperView>("LineRendererPaperView");
    Component<TexturePaperView>("TexturePaperView");
}

// until the app's module list calls it
[[maybe_unused]] static const bool paperModuleRegistered = (RegisterPaperModule(), true);

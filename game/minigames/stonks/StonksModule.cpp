#include "game/minigames/stonks/StonksModule.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/minigames/stonks/StonksPuzzleGame.h"
#include "game/minigames/stonks/StonksPuzzleGameView.h"
#include "game/minigames/stonks/StonksPuzzleSegmentView.h"

namespace {
template <class T>
void Component(const char* name) {
    if (!Engine::TypeRegistry::Get().Find<T>()) Engine::TypeRegistry::RegisterComponent<T>(name);
}
}  // namespace

void RegisterStonksModule() {
    Component<StonksPuzzleGame>("StonksPuzzleGame");
    Component<StonksPuzzleGameView>("StonksPuzzleGameView");
    Component<StonksPuzzleSegmentView>("StonksPuzzleSegmentView");
}

// until the app's module list calls it
[[maybe_unused]] static const bool stonksModuleRegistered = (RegisterStonksModule(), true);

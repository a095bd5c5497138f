/*
 * Registers the core components with the type registry, each under the string name by which it is
 * then known.
 */
#include "game/core/GameCoreModule.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/core/EventBus.h"
#include "game/core/Game.h"
#include "game/core/InputView.h"

void RegisterGameCoreModule() {
    Engine::TypeRegistry::RegisterComponent<EventBus>("EventBus");
    Engine::TypeRegistry::RegisterComponent<Game>("Game");
    Engine::TypeRegistry::RegisterComponent<InputView>("InputView");
}

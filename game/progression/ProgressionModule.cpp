/*
 * Registers the progression components and the scene-list asset under fixed string names, after
 * running the core module's registration first, so that a single call to RegisterProgressionModule
 * sets up both.
 */
#include "game/progression/ProgressionModule.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/core/GameCoreModule.h"
#include "game/progression/AutoPlay.h"
#include "game/progression/LevelSystem.h"
#include "game/progression/SaveGameSystem.h"
#include "game/progression/SceneList.h"

void RegisterProgressionModule() {
    RegisterGameCoreModule();
    Engine::TypeRegistry::RegisterComponent<AutoPlay>("AutoPlay");
    Engine::TypeRegistry::RegisterComponent<LevelSystem>("LevelSystem");
    Engine::TypeRegistry::RegisterComponent<SaveGameSystem>("SaveGameSystem");
    Engine::TypeRegistry::RegisterAsset<SceneList>("SceneList");
}

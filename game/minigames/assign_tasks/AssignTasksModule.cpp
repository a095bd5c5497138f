/*
 * Makes the mini-game's four components known to the type registry by name. The modules for
 * screens, animation and audio are registered first, since the components refer to types from
 * those areas.
 */
#include "game/minigames/assign_tasks/AssignTasksModule.h"

#include "engine/anim/AnimModule.h"
#include "engine/audio/AudioModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/minigames/assign_tasks/AssignTaskLoadView.h"
#include "game/minigames/assign_tasks/AssignTasksGame.h"
#include "game/minigames/assign_tasks/AssignTasksGameView.h"
#include "game/minigames/assign_tasks/AssignTasksInputView.h"
#include "game/progression/screens/ProgressionScreensModule.h"

namespace {

// The registry refuses a name twice; a second call of the module's registration is a no-op.
template <class T>
void Register(const char* name) {
    // Only the name is compared, so a different type under a name already taken would be skipped
    // without an error.
    if (!Engine::TypeRegistry::Get().Find(name)) Engine::TypeRegistry::RegisterComponent<T>(name);
}

}  // namespace

void RegisterAssignTasksModule() {
    RegisterProgressionScreensModule();
    Engine::RegisterAnimModule();
    Engine::RegisterAudioModule();  // the level's sounds
    Register<AssignTasksGame>("AssignTasksGame");
    Register<AssignTasksGameView>("AssignTasksGameView");
    Register<AssignTaskLoadView>("AssignTaskLoadView");
    Register<AssignTasksInputView>("AssignTasksInputView");
}

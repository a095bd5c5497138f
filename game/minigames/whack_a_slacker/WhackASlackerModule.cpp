/*
 * Makes the level's component types known to the type registry, after registering the modules they
 * build on. Progression brings the level messages, timing the tasks, UI the time bar, anim the
 * animators and difficulty curve, physics the tap's ray and effects the puff.
 */
#include "game/minigames/whack_a_slacker/WhackASlackerModule.h"

#include "engine/anim/AnimModule.h"
#include "engine/effects/EffectsModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/UiModule.h"
#include "game/minigames/whack_a_slacker/Slacker.h"
#include "game/minigames/whack_a_slacker/SlackerFeedback.h"
#include "game/minigames/whack_a_slacker/SlackerView.h"
#include "game/minigames/whack_a_slacker/WhackASlackerGame.h"
#include "game/minigames/whack_a_slacker/WhackASlackerGameView.h"
#include "game/minigames/whack_a_slacker/WhackASlackerInputView.h"
#include "game/progression/ProgressionModule.h"
#include "game/timing/TimingModule.h"

void RegisterWhackASlackerModule() {
    RegisterProgressionModule();
    RegisterTimingModule();
    Engine::RegisterUiModule();
    Engine::RegisterAnimModule();
    Engine::RegisterPhysicsModule();
    Engine::RegisterEffectsModule();
    // The text is the name the type is registered under, separate from the C++ identifier:
    // renaming the class leaves it unchanged. A further component of this level needs its own line
    // here.
    Engine::TypeRegistry::RegisterComponent<Slacker>("Slacker");
    Engine::TypeRegistry::RegisterComponent<SlackerView>("SlackerView");
    Engine::TypeRegistry::RegisterComponent<WhackASlackerGame>("WhackASlackerGame");
    Engine::TypeRegistry::RegisterComponent<WhackASlackerGameView>("WhackASlackerGameView");
    Engine::TypeRegistry::RegisterComponent<WhackASlackerInputView>("WhackASlackerInputView");
    Engine::TypeRegistry::RegisterComponent<SlackerFeedback>("SlackerFeedback");
}

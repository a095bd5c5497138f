/*
 * Makes the slingshot level's component types known to the type registry. RegisterSlingshotModule
 * first runs the registrations of the game and engine modules it builds on, then passes its own
 * types through Component, which looks each one up before adding it.
 */
#include "game/minigames/slingshot/SlingshotModule.h"

#include "engine/anim/AnimModule.h"
#include "engine/audio/AudioModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/UiModule.h"
#include "game/minigames/slingshot/SlingshotAimView.h"
#include "game/minigames/slingshot/SlingshotGame.h"
#include "game/minigames/slingshot/SlingshotGameDebugView.h"
#include "game/minigames/slingshot/SlingshotInputView.h"
#include "game/minigames/slingshot/SlingshotShotView.h"
#include "game/minigames/slingshot/SlingshotView.h"
#include "game/minigames/slingshot/SlingshotWindowView.h"
#include "game/progression/ProgressionModule.h"
#include "game/timing/TimingModule.h"

namespace {
// The lookup is what allows repeated calls: a type the registry already finds is not registered a
// second time.
template <class T>
void Component(const char* name) {
    if (!Engine::TypeRegistry::Get().Find<T>()) Engine::TypeRegistry::RegisterComponent<T>(name);
}
}  // namespace

void RegisterSlingshotModule() {
    RegisterProgressionModule();
    RegisterTimingModule();
    Engine::RegisterUiModule();
    Engine::RegisterAnimModule();
    Engine::RegisterPhysicsModule();
    Engine::RegisterAudioModule();
    // The string is the name the type is registered under, so renaming the class alone does not
    // change it.
    Component<SlingshotGame>("SlingshotGame");
    Component<SlingshotAimView>("SlingshotAimView");
    Component<SlingshotView>("SlingshotView");
    Component<SlingshotWindowView>("SlingshotWindowView");
    Component<SlingshotShotView>("SlingshotShotView");
    Component<SlingshotGameDebugView>("SlingshotGameDebugView");
    Component<SlingshotInputView>("SlingshotInputView");
}

/*
 * Registers the engine's and the game's modules by calling one function for each, in a fixed
 * order. It keeps no state and checks no result, so a module left out here still compiles, and the
 * gap shows only once content names one of its types.
 */
#include "app/Modules.h"

#include "engine/anim/AnimModule.h"
#include "engine/audio/AudioModule.h"
#include "engine/effects/EffectsModule.h"
#include "engine/gui/GuiModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/UiModule.h"
#include "game/core/GameCoreModule.h"
#include "game/demo/DemoModule.h"
#include "game/economy/EconomyModule.h"
#include "game/minigames/assign_tasks/AssignTasksModule.h"
#include "game/minigames/calendar/CalendarModule.h"
#include "game/minigames/paper/PaperModule.h"
#include "game/minigames/signing/SigningModule.h"
#include "game/minigames/slingshot/SlingshotModule.h"
#include "game/minigames/stonks/StonksModule.h"
#include "game/minigames/whack_a_slacker/WhackASlackerModule.h"
#include "game/progression/ProgressionModule.h"
#include "game/progression/screens/ProgressionScreensModule.h"
#include "game/shell/ShellModule.h"
#include "game/telemetry/TelemetryModule.h"
#include "game/timing/TimingModule.h"

// What the game contains, one line per module: engine services first, then the game's own
// modules. A new module adds its call here and its library to app_modules in app/CMakeLists.txt.
void RegisterGameModules() {
    // Direct calls also make the linker keep each module's code. A static object that registered
    // itself from within a static library could be dropped, as the linker takes from such a
    // library just the members that something refers to.
    Engine::RegisterRenderModule();
    Engine::RegisterAnimModule();
    Engine::RegisterAudioModule();
    Engine::RegisterEffectsModule();
    Engine::RegisterGuiModule();
    Engine::RegisterPhysicsModule();
    Engine::RegisterUiModule();

    RegisterGameCoreModule();
    RegisterTimingModule();
    RegisterProgressionModule();
    RegisterProgressionScreensModule();
    RegisterShellModule();
    RegisterEconomyModule();
    RegisterTelemetryModule();
    RegisterAssignTasksModule();
    RegisterCalendarModule();
    RegisterPaperModule();
    RegisterSigningModule();
    RegisterSlingshotModule();
    RegisterStonksModule();
    RegisterWhackASlackerModule();
    RegisterDemoModule();
}

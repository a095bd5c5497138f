/*
 * Puts the calendar's component types into the type registry under their class names, together
 * with the progression screens, physics and audio modules that the level uses.
 */
#include "game/minigames/calendar/CalendarModule.h"

#include "engine/audio/AudioModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/minigames/calendar/CalendarBlockView.h"
#include "game/minigames/calendar/CalendarGame.h"
#include "game/minigames/calendar/CalendarGameView.h"
#include "game/minigames/calendar/CalendarInputView.h"
#include "game/minigames/calendar/CalendarSlotView.h"
#include "game/progression/screens/ProgressionScreensModule.h"

namespace {

// The registry refuses a name twice; a second call of the module's registration is a no-op.
template <class T>
void Register(const char* name) {
    // Only the name is looked up, so a name that is already registered keeps the type it has.
    if (!Engine::TypeRegistry::Get().Find(name)) Engine::TypeRegistry::RegisterComponent<T>(name);
}

}  // namespace

// The calendar's own names may be registered repeatedly, since Register skips those already
// present; the three module calls run each time.
void RegisterCalendarModule() {
    RegisterProgressionScreensModule();
    Engine::RegisterPhysicsModule();
    Engine::RegisterAudioModule();  // the level's sounds
    Register<CalendarGame>("CalendarGame");
    Register<CalendarGameView>("CalendarGameView");
    Register<CalendarInputView>("CalendarInputView");
    Register<CalendarSlotView>("CalendarSlotView");
    Register<CalendarBlockView>("CalendarBlockView");
}

/*
 * Installs an EngineClock unless one is already in place; any other clock, or none, is replaced.
 */
#include "game/timing/TimingModule.h"

#include <memory>

#include "game/timing/EngineClock.h"
#include "libs/Orv.CustomYields/FrameClock.h"

void RegisterTimingModule() {
    if (dynamic_cast<const EngineClock*>(Orv::CustomYields::GetFrameClock().get())) return;
    Orv::CustomYields::SetFrameClock(std::make_shared<EngineClock>());
}

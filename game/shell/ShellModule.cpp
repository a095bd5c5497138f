/*
 * Registers the shell's components by name, together with the progression, timing, interface,
 * animation and audio modules, so that one call to RegisterShellModule covers them all.
 */
#include "game/shell/ShellModule.h"

#include "engine/anim/AnimModule.h"
#include "engine/audio/AudioModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/UiModule.h"
#include "game/progression/ProgressionModule.h"
#include "game/shell/CameraFraming.h"
#include "game/shell/CubicleStatus.h"
#include "game/shell/Fade.h"
#include "game/shell/IdleFrameRate.h"
#include "game/shell/MainUIPrototype.h"
#include "game/shell/MuteSwitch.h"
#include "game/shell/ReturnFade.h"
#include "game/shell/SafeArea.h"
#include "game/shell/SoundBoard.h"
#include "game/shell/UiScale.h"
#include "game/timing/TimingModule.h"

void RegisterShellModule() {
    // The shell's components use types from these areas, such as buttons, animators and audio
    // clips, so a caller gets those modules registered along with the shell.
    RegisterProgressionModule();
    RegisterTimingModule();
    Engine::RegisterUiModule();
    Engine::RegisterAnimModule();
    Engine::RegisterAudioModule();
    // The string is the registered name and is separate from the C++ identifier: renaming a class
    // leaves it unchanged, and a new component needs a line of its own here.
    Engine::TypeRegistry::RegisterComponent<CubicleStatus>("CubicleStatus");
    Engine::TypeRegistry::RegisterComponent<Fade>("Fade");
    Engine::TypeRegistry::RegisterComponent<IdleFrameRate>("IdleFrameRate");
    Engine::TypeRegistry::RegisterComponent<MainUIPrototype>("MainUIPrototype");
    Engine::TypeRegistry::RegisterComponent<ReturnFade>("ReturnFade");
    Engine::TypeRegistry::RegisterComponent<SafeArea>("SafeArea");
    Engine::TypeRegistry::RegisterComponent<MuteSwitch>("MuteSwitch");
    Engine::TypeRegistry::RegisterComponent<CameraFraming>("CameraFraming");
    Engine::TypeRegistry::RegisterComponent<UiScale>("UiScale");
    Engine::TypeRegistry::RegisterComponent<SoundBoard>("SoundBoard");
}

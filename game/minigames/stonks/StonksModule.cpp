/*
 * Registers the strip puzzle's component types, after the progression, timing, UI and audio
 * modules have registered theirs.
 */
#include "game/minigames/stonks/StonksModule.h"

#include "engine/audio/AudioModule.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/UiModule.h"
#include "game/minigames/stonks/StonksPuzzleGame.h"
#include "game/minigames/stonks/StonksPuzzleGameView.h"
#include "game/minigames/stonks/StonksPuzzleSegmentView.h"
#include "game/progression/ProgressionModule.h"
#include "game/timing/TimingModule.h"

namespace {
template <class T>
void Component(const char* name) {
    // Checking first lets RegisterStonksModule run again without registering a type twice.
    if (!Engine::TypeRegistry::Get().Find<T>()) Engine::TypeRegistry::RegisterComponent<T>(name);
}
}  // namespace

void RegisterStonksModule() {
    RegisterProgressionModule();
    RegisterTimingModule();
    Engine::RegisterUiModule();
    Engine::RegisterAudioModule();
    Component<StonksPuzzleGame>("StonksPuzzleGame");
    Component<StonksPuzzleGameView>("StonksPuzzleGameView");
    Component<StonksPuzzleSegmentView>("StonksPuzzleSegmentView");
}

// The one registration function of the sound module: audio sources and WAV clips: it registers the module's
// component and asset types (and what else the module plugs into) and those of the modules it builds on. Safe
// to call more than once. The app calls it from its module list (app/Modules.cpp); tests call it for the
// modules they use.
#pragma once

namespace Engine {

void RegisterAudioModule();

}  // namespace Engine

/*
 * Registers the AudioSource component on each call, while a static initialiser runs the WAV
 * loader's registration only once.
 */
#include "engine/audio/AudioModule.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

void RegisterAudioModule() {
    TypeRegistry::RegisterComponent<AudioSource>("AudioSource");
    static const bool plugged = [] {
        RegisterWavLoader();
        return true;
    }();
    (void)plugged;
}

}  // namespace Engine

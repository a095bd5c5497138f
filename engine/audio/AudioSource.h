// AudioSource: plays an AudioClip (a shot, a click) through the sound device.
//
// isPlaying follows the game's unscaled clock, not the device: after Play it stays true for the
// clip's length (for ever while looping) whether or not a device is there, so game logic runs
// the same with sound, without it and in headless runs. A source that is disabled, deactivated
// or destroyed stops; with playOnAwake it starts again each time it is enabled.
#pragma once

#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/reflect/Fields.h"

namespace Engine {

class AudioSource : public Component {
  public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;  // 0 to 1 (clamped)
    bool loop = false;
    bool playOnAwake = true;  // play whenever the source becomes enabled

    // Plays `clip` from its start, restarting it if it was playing. Does nothing without a clip.
    void Play();
    void Stop();
    bool isPlaying() const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Describe(Fields<AudioSource>& f) {
        f("clip", &AudioSource::clip);
        f("volume", &AudioSource::volume);
        f("loop", &AudioSource::loop);
        f("playOnAwake", &AudioSource::playOnAwake);
    }

  private:
    bool playing_ = false;
    double startedAt_ = 0;  // unscaled time of Play (of the current pass, once loop is turned off)
    VoiceId voice_ = 0;
    float sentVolume_ = 1;
    bool sentLoop_ = false;
};

}  // namespace Engine

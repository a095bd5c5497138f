// AudioOutput: the sound device and the mixer feeding it, one per Runtime (a service made on first
// use). The device is opened on the first Play, through SDL, in the mixer's format (SDL converts to
// whatever the hardware wants). When no device can be opened (no sound hardware, SDL's dummy
// driver refusing, CI) the reason is logged once and every call is a silent no-op; game logic does
// not depend on the device (AudioSource keeps its own clock).
#pragma once

#include <cstdint>

#include "engine/audio/AudioMixer.h"

namespace Engine {

class AudioOutput {
  public:
    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // The current Runtime's output, made on first use; TryCurrent does not make one.
    static AudioOutput& Current();
    static AudioOutput* TryCurrent();

    // Starts a voice; returns 0 (no voice) when there is no device.
    VoiceId Play(AudioMixer::Samples samples, float volume, bool loop);
    void Stop(VoiceId voice);
    void SetVolume(VoiceId voice, float volume);
    void SetLoop(VoiceId voice, bool loop);

    // Opens the device if that has not been tried yet; true when there is one.
    bool EnsureDevice();
    bool hasDevice() const { return device_ != 0; }

    // Stops the device from pulling sound while the game is not shown (a minimised window) and lets
    // it go on where it was; voices keep their places. Holds for a device opened later too.
    void SetPaused(bool paused);
    bool paused() const { return paused_; }

  private:
    static void Callback(void* self, std::uint8_t* stream, int bytes);
    class Lock;

    AudioMixer mixer_;
    std::uint32_t device_ = 0;  // SDL_AudioDeviceID
    bool tried_ = false;
    bool paused_ = false;
    bool subsystem_ = false;  // SDL's audio subsystem was started here
};

}  // namespace Engine

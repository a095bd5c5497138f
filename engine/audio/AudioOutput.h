// AudioOutput: the sound device and the mixer feeding it, one per Runtime (a service made on first
// use). The device is opened on the first Play, through SDL, in the mixer's format (SDL converts to
// whatever the hardware wants). When no device can be opened (no sound hardware, SDL's dummy
// driver refusing, CI) the reason is logged once and every call is a silent no-op; game logic does
// not depend on the device (AudioSource keeps its own clock).
//
// Muting glides the mix to silence (and back) rather than cutting it, and closing the device fades
// whatever still plays first, so neither clicks.
#pragma once

#include <cstdint>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Event.h"

namespace Engine {

class AudioClip;

// One sound started on the device: its samples and the stream frame at which it is heard (the
// device's output position, counted from its opening).
struct PlayedSound {
    AudioMixer::Samples samples;
    int channels = Audio::kChannels;  // per frame of `samples`
    std::uint64_t streamFrame = 0;
    float volume = 1;
};

class AudioOutput {
  public:
    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // The current Runtime's output, made on first use; TryCurrent does not make one.
    static AudioOutput& Current();
    static AudioOutput* TryCurrent();

    // Starts a voice (AudioMixer::Play); returns 0 (no voice) when there is no device.
    VoiceId Play(AudioMixer::Samples samples, float volume, bool loop, int channels = Audio::kChannels);
    // Plays a clip once from its start (a button press, a cue); 0 when there is no device.
    VoiceId PlayOneShot(const AudioClip& clip, float volume = 1);
    void Stop(VoiceId voice);
    void SetVolume(VoiceId voice, float volume);
    void SetLoop(VoiceId voice, bool loop);

    // Silences everything (gliding, not cutting) until unmuted; the choice holds for sounds started
    // later too. Works without a device.
    void SetMuted(bool muted);
    bool muted() const { return muted_; }

    // Raised for every voice started on the device, with where in the stream it is heard.
    Event<const PlayedSound&> played;
    // Frames the device has been given so far (0 without a device).
    std::uint64_t FramesMixed();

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
    bool muted_ = false;
};

}  // namespace Engine

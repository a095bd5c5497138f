/*
 * Opens an SDL audio device on the first Play and lets its callback pull frames from the mixer.
 * Once the device runs, calls from the game reach the mixer under the device lock, which SDL also
 * holds during the callback, so the two never overlap. Without a device, Play returns 0 and the
 * voice calls do nothing, while mute and pause are still remembered and applied when one opens.
 */
#include "engine/audio/AudioOutput.h"

#include <SDL.h>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace Engine {

// Holds the device lock, so that the callback never sees the mixer half changed.
class AudioOutput::Lock {
  public:
    explicit Lock(std::uint32_t device) : device_(device) {
        if (device_) SDL_LockAudioDevice(device_);
    }
    ~Lock() {
        if (device_) SDL_UnlockAudioDevice(device_);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

  private:
    std::uint32_t device_;
};

AudioOutput::~AudioOutput() {
    if (device_) {
        // Fade out what still plays, so that closing the device is no pop (50 ms at the most).
        {
            Lock lock(device_);
            mixer_.SetMasterGain(0);
        }
        // The lock is dropped between polls, because the fade only advances when the callback gets
        // to run Mix.
        for (int waited = 0; waited < 50; waited += 5) {
            bool settled;
            {
                Lock lock(device_);
                settled = mixer_.MasterSettled() || mixer_.VoiceCount() == 0;
            }
            if (settled) break;
            SDL_Delay(5);
        }
        SDL_CloseAudioDevice(device_);  // waits for the callback to finish
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioOutput& AudioOutput::Current() {
    return Runtime::Current().Service<AudioOutput>();
}

AudioOutput* AudioOutput::TryCurrent() {
    Runtime* runtime = Runtime::TryCurrent();
    return runtime ? runtime->TryService<AudioOutput>() : nullptr;
}

bool AudioOutput::EnsureDevice() {
    if (tried_) return device_ != 0;
    // Set before the attempt, so a failure is final: later calls return false without asking SDL
    // or logging again.
    tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("Audio: no sound (") + SDL_GetError() + "); sounds stay silent");
        return false;
    }
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = Audio::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = Audio::kChannels;
    want.samples = 1024;
    want.callback = &AudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        Log::Info(std::string("Audio: no sound device (") + SDL_GetError() + "); sounds stay silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
        return false;
    }
    // SDL opens a device paused, so the callback is not running yet and the mixer can be changed
    // without the lock.
    mixer_.SetMasterGain(muted_ ? 0.0f : 1.0f, false);  // nothing has played yet
    SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
    return true;
}

void AudioOutput::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void AudioOutput::Callback(void* self, std::uint8_t* stream, int bytes) {
    auto* output = static_cast<AudioOutput*>(self);
    // A stereo float frame takes 8 bytes, so a buffer of 8192 bytes asks for 1024 frames.
    output->mixer_.Mix(reinterpret_cast<float*>(stream), bytes / int(sizeof(float) * Audio::kChannels));
}

VoiceId AudioOutput::Play(AudioMixer::Samples samples, float volume, bool loop, int channels) {
    if (!EnsureDevice()) return 0;
    // Copies the shared pointer here, before samples is moved into the mixer below.
    PlayedSound sound{samples, channels, 0, volume};
    VoiceId voice;
    {
        Lock lock(device_);
        mixer_.Collect();
        // Read under the same lock that adds the voice, so no callback can advance the position in
        // between.
        sound.streamFrame = mixer_.FramesMixed();
        voice = mixer_.Play(std::move(samples), volume, loop, channels);
    }
    // Raised after the lock is released, so a slow listener does not hold up the audio callback.
    played.Invoke(sound);
    return voice;
}

VoiceId AudioOutput::PlayOneShot(const AudioClip& clip, float volume) {
    return Play(clip.data(), volume, false, clip.channels());
}

std::uint64_t AudioOutput::FramesMixed() {
    if (!device_) return 0;
    Lock lock(device_);
    return mixer_.FramesMixed();
}

void AudioOutput::SetMuted(bool muted) {
    muted_ = muted;
    if (!device_) return;
    Lock lock(device_);
    mixer_.SetMasterGain(muted ? 0.0f : 1.0f);
}

void AudioOutput::Stop(VoiceId voice) {
    if (!device_ || !voice) return;
    Lock lock(device_);
    mixer_.Stop(voice);
    // Frees voices that have already ended; one that was still playing stays for its fade and goes
    // at a later Collect.
    mixer_.Collect();
}

void AudioOutput::SetVolume(VoiceId voice, float volume) {
    if (!device_ || !voice) return;
    Lock lock(device_);
    mixer_.SetVolume(voice, volume);
}

void AudioOutput::SetLoop(VoiceId voice, bool loop) {
    if (!device_ || !voice) return;
    Lock lock(device_);
    mixer_.SetLoop(voice, loop);
}

}  // namespace Engine

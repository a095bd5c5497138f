// AudioMixer: the software mixer behind AudioSource. Playing sounds are voices over shared sample
// buffers; Mix sums them, scaled by their volumes, into interleaved stereo float frames at the
// mixing rate.
//
// The mixer itself takes no locks: AudioOutput calls it from the device's callback and guards
// every other call with the device lock. Voices that have ended are only marked in Mix and freed
// by Collect on the game's thread, so no sample buffer is ever freed on the audio thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

namespace Audio {
inline constexpr int kSampleRate = 48000;  // frames per second
inline constexpr int kChannels = 2;        // interleaved left, right
}  // namespace Audio

using VoiceId = std::uint64_t;  // 0 is never a voice

class AudioMixer {
  public:
    using Samples = std::shared_ptr<const std::vector<float>>;  // interleaved stereo frames

    // Starts a voice at the first frame. `volume` is clamped to [0, 1].
    VoiceId Play(Samples samples, float volume, bool loop);
    void Stop(VoiceId voice);
    void SetVolume(VoiceId voice, float volume);
    void SetLoop(VoiceId voice, bool loop);
    // True until the voice is stopped or, without looping, has played its last frame.
    bool IsPlaying(VoiceId voice) const;

    // Writes `frames` stereo frames of the mix to `out` (silence when nothing plays), clipped to
    // [-1, 1].
    void Mix(float* out, int frames);
    // Frees the voices that have ended.
    void Collect();
    std::size_t VoiceCount() const { return voices_.size(); }

  private:
    struct Voice {
        VoiceId id;
        Samples samples;
        std::size_t frame = 0;  // next frame to play
        float volume;
        bool loop;
        bool done = false;
    };
    Voice* Find(VoiceId voice);
    const Voice* Find(VoiceId voice) const;

    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
};

}  // namespace Engine

// AudioMixer: the software mixer behind AudioSource. Playing sounds are voices over shared sample
// buffers, stereo (interleaved) or mono (heard alike on both sides); Mix sums them, scaled by
// their volumes, into interleaved stereo float frames at the mixing rate.
//
// Nothing the mixer does jumps the output, so nothing clicks: a stopped voice fades out over
// kReleaseFrames instead of being cut, and the master gain (mute, the device's start and end)
// glides to its target over the same time. Voices start at their clip's first frame as written;
// clips are authored to begin and end in silence.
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
// About 5 ms: long enough that a cut is no click, short enough to feel immediate.
inline constexpr int kReleaseFrames = 256;
}  // namespace Audio

using VoiceId = std::uint64_t;  // 0 is never a voice

class AudioMixer {
  public:
    using Samples = std::shared_ptr<const std::vector<float>>;  // frames of `channels` samples

    // Starts a voice at the first frame. `volume` is clamped to [0, 1]. `channels` is 2 (interleaved
    // left, right) or 1; a voice of any other count is silent and ends at once.
    VoiceId Play(Samples samples, float volume, bool loop, int channels = Audio::kChannels);
    // Fades the voice out over kReleaseFrames, then ends it.
    void Stop(VoiceId voice);
    void SetVolume(VoiceId voice, float volume);
    void SetLoop(VoiceId voice, bool loop);
    // True until the voice is stopped or, without looping, has played its last frame.
    bool IsPlaying(VoiceId voice) const;

    // The gain applied to the whole mix (0 mutes), reached over kReleaseFrames from where it is;
    // at once with `glide` false (before anything has played, when a jump cannot be heard).
    void SetMasterGain(float gain, bool glide = true);
    float MasterGain() const { return masterTarget_; }
    // True once the master gain has reached its target (a mute or a fade before closing is done).
    bool MasterSettled() const { return master_ == masterTarget_; }

    // Writes `frames` stereo frames of the mix to `out` (silence when nothing plays), clipped to
    // [-1, 1].
    void Mix(float* out, int frames);
    // Frames written by Mix so far: the stream position at which a voice started now is heard.
    std::uint64_t FramesMixed() const { return framesMixed_; }
    // Frees the voices that have ended.
    void Collect();
    std::size_t VoiceCount() const { return voices_.size(); }

  private:
    struct Voice {
        VoiceId id;
        Samples samples;
        int channels;
        std::size_t frame = 0;  // next frame to play
        float volume;
        bool loop;
        bool done = false;
        int releaseLeft = -1;  // frames of fade-out left once stopped; -1 while playing
    };
    Voice* Find(VoiceId voice);
    const Voice* Find(VoiceId voice) const;

    std::vector<Voice> voices_;
    VoiceId nextId_ = 1;
    float master_ = 1, masterTarget_ = 1;
    std::uint64_t framesMixed_ = 0;
};

}  // namespace Engine

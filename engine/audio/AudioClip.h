// AudioClip: a sound asset. Clips come from WAV files under content/ (referenced as
// {"asset": "sounds/click.wav"}, or loaded with Content::LoadAsset) and are converted once, at
// load, to the mixer's format: 32-bit float, Audio::kSampleRate frames per second, a mono file
// kept mono (the mixer plays it alike on both sides: half the memory of a stereo copy) and any
// other as stereo. Loading needs no sound device.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/reflect/Asset.h"

namespace Engine {

class AudioClip : public Asset {
  public:
    // Reads a WAV file in any encoding SDL reads (PCM 8 to 32 bit, float, ADPCM, A-law, mu-law),
    // at any rate and channel count. A missing, truncated or malformed file raises ContentError
    // naming the file and what was expected.
    static std::shared_ptr<AudioClip> LoadWav(const std::string& filePath);
    // LoadWav's reading and conversion alone, on any thread: the samples (frames of `channels`,
    // interleaved) and the channel count, 1 or 2.
    struct Decoded {
        std::vector<float> samples;
        int channels = Audio::kChannels;
    };
    static Decoded DecodeWav(const std::string& filePath);
    // A clip made from frames already in the mixer's format: interleaved stereo, or mono with
    // `channels` 1. A trailing part frame is dropped.
    static std::shared_ptr<AudioClip> FromSamples(std::vector<float> interleavedStereo);
    static std::shared_ptr<AudioClip> FromSamples(std::vector<float> samples, int channels);

    float length() const;         // seconds
    std::size_t samples() const;  // frames
    int channels() const { return channels_; }
    int frequency() const { return Audio::kSampleRate; }
    const AudioMixer::Samples& data() const { return data_; }

  private:
    AudioMixer::Samples data_ = std::make_shared<const std::vector<float>>();
    int channels_ = Audio::kChannels;
};

// Makes content paths ending in ".wav" load as clips (RegisterAudioModule calls it).
void RegisterWavLoader();

}  // namespace Engine

// AudioClip: a sound asset. Clips come from WAV files under content/ (referenced as
// {"asset": "sounds/click.wav"}, or loaded with Content::LoadAsset) and are converted once, at
// load, to the mixer's format: 32-bit float, stereo, Audio::kSampleRate frames per second.
// Loading needs no sound device.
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
    // LoadWav's reading and conversion alone: the interleaved stereo samples, on any thread.
    static std::vector<float> DecodeWav(const std::string& filePath);
    // A clip made from frames already in the mixer's format (interleaved stereo). A trailing
    // half frame is dropped.
    static std::shared_ptr<AudioClip> FromSamples(std::vector<float> interleavedStereo);

    float length() const;         // seconds
    std::size_t samples() const;  // frames
    int channels() const { return Audio::kChannels; }
    int frequency() const { return Audio::kSampleRate; }
    const AudioMixer::Samples& data() const { return data_; }

  private:
    AudioMixer::Samples data_ = std::make_shared<const std::vector<float>>();
};

// Makes content paths ending in ".wav" load as clips (RegisterAudioModule calls it).
void RegisterWavLoader();

}  // namespace Engine

/*
 * Turns WAV files into float samples at the mixer's rate and wraps them in clips. DecodeWav does
 * the file reading and conversion through SDL without creating a clip, and FromSamples builds the
 * clip from the result. LoadWav runs both in one call, while RegisterWavLoader gives them to
 * Content as separate decode and make steps. Decoding problems leave as a ContentError thrown by
 * Fail.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>

#include <cstring>
#include <mutex>

#include "engine/reflect/Content.h"
#include "engine/reflect/ReadContext.h"

namespace Engine {

namespace {

[[noreturn]] void Fail(const std::string& filePath, const std::string& problem) {
    throw ContentError(filePath, "", "", problem);
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& filePath) {
    Decoded d = DecodeWav(filePath);
    return FromSamples(std::move(d.samples), d.channels);
}

AudioClip::Decoded AudioClip::DecodeWav(const std::string& filePath) {
    // A data chunk shorter than its header says is a damaged file, not a shorter sound. Set once:
    // SDL's hints are not to be written while other threads read them.
    static std::once_flag strict;
    std::call_once(strict, [] { SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "verystrict"); });
    SDL_RWops* file = SDL_RWFromFile(filePath.c_str(), "rb");
    if (!file)
        Fail(filePath,
             std::string("cannot open the sound file (") + SDL_GetError() + "); expected a WAV file");
    SDL_AudioSpec source;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The argument 1 makes SDL close the file, on failure as well, so it must not be touched
    // afterwards.
    if (!SDL_LoadWAV_RW(file, 1, &source, &buffer, &length))
        Fail(filePath, std::string("not a readable WAV sound (") + SDL_GetError() +
                           "); expected a complete RIFF/WAVE file with PCM, float or ADPCM samples");
    // Frees SDL's buffer on each way out, including the throws below.
    std::unique_ptr<Uint8, void (*)(Uint8*)> owned(buffer, SDL_FreeWAV);

    const int channels = source.channels == 1 ? 1 : Audio::kChannels;
    SDL_AudioCVT convert;
    // Only a negative result is an error; 0 means that the samples already have the wanted format.
    if (SDL_BuildAudioCVT(&convert, source.format, source.channels, source.freq, AUDIO_F32SYS,
                          Uint8(channels), Audio::kSampleRate) < 0)
        Fail(filePath, std::string("its sample format cannot be converted (") + SDL_GetError() + ")");
    // SDL converts in place, so the buffer needs room for the largest intermediate size, len_mult
    // times the input. Going from 16-bit samples to 32-bit floats alone doubles the bytes.
    std::vector<Uint8> bytes(std::size_t(length) * std::size_t(convert.len_mult));
    if (length > 0) std::memcpy(bytes.data(), buffer, length);
    convert.buf = bytes.data();
    convert.len = int(length);
    // A file with no samples skips the conversion and yields an empty clip rather than an error.
    if (length > 0 && SDL_ConvertAudio(&convert) < 0)
        Fail(filePath, std::string("its samples could not be converted (") + SDL_GetError() + ")");
    // len_cvt is in bytes and is set only by the conversion, hence the length test. For stereo,
    // 8000 bytes are 1000 frames of two 4-byte floats.
    std::size_t frames =
        std::size_t(length > 0 ? convert.len_cvt : 0) / (sizeof(float) * std::size_t(channels));
    Decoded d;
    d.channels = channels;
    d.samples.resize(frames * std::size_t(channels));
    if (frames > 0) std::memcpy(d.samples.data(), bytes.data(), d.samples.size() * sizeof(float));
    return d;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::vector<float> interleavedStereo) {
    return FromSamples(std::move(interleavedStereo), Audio::kChannels);
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::vector<float> samples, int channels) {
    // Any count other than 1 is taken as the mixer's channel count, so the samples must already be
    // interleaved that way.
    channels = channels == 1 ? 1 : Audio::kChannels;
    // Integer division drops a part frame: 7 stereo floats become 6, which is 3 frames.
    samples.resize(samples.size() / std::size_t(channels) * std::size_t(channels));
    auto clip = std::make_shared<AudioClip>();
    clip->data_ = std::make_shared<const std::vector<float>>(std::move(samples));
    clip->channels_ = channels;
    return clip;
}

// Counts frames, not floats, so a mono and a stereo clip of equal duration report the same number.
std::size_t AudioClip::samples() const {
    return data_->size() / std::size_t(channels_);
}

float AudioClip::length() const {
    return float(samples()) / float(Audio::kSampleRate);
}

void RegisterWavLoader() {
    // Decoded on any thread (a scene load decodes its sounds side by side).
    auto decode = [](const std::string& filePath) -> std::shared_ptr<void> {
        return std::make_shared<AudioClip::Decoded>(AudioClip::DecodeWav(filePath));
    };
    // The void pointer must hold the Decoded that decode made, as the cast is unchecked. The
    // samples are moved out, so each decoded result can make only one clip.
    auto make = [](const std::string&, std::shared_ptr<void> decoded) -> std::shared_ptr<Asset> {
        auto& d = *std::static_pointer_cast<AudioClip::Decoded>(decoded);
        return AudioClip::FromSamples(std::move(d.samples), d.channels);
    };
    Content::RegisterFileLoader(".wav", decode, make);
    // The two spellings are registered separately; a mixed one such as ".Wav" is not covered here.
    Content::RegisterFileLoader(".WAV", decode, make);
}

}  // namespace Engine

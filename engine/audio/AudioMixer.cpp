/*
 * Keeps a list of voices and adds them into one stereo buffer. Play appends a voice and hands back
 * its id; the other voice calls look that id up and change only fields, which the next Mix acts
 * on. A voice ends through its release or at its clip's end, and stays in the list until Collect.
 * Master gain and clipping apply last, to the summed buffer.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
// NaN needs its own test because every comparison in std::clamp is false for it, so it would pass
// through into the mix.
float ClampVolume(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

VoiceId AudioMixer::Play(Samples samples, float volume, bool loop, int channels) {
    VoiceId id = nextId_++;
    // A voice without one whole frame starts out done, so Mix never dereferences null samples or
    // divides by zero channels, and a loop cannot wrap for ever over zero frames.
    bool empty = !samples || (channels != 1 && channels != 2) || samples->size() < std::size_t(channels);
    voices_.push_back(Voice{id, std::move(samples), channels, 0, ClampVolume(volume), loop, empty});
    return id;
}

AudioMixer::Voice* AudioMixer::Find(VoiceId voice) {
    for (auto& v : voices_)
        if (v.id == voice) return &v;
    return nullptr;
}

const AudioMixer::Voice* AudioMixer::Find(VoiceId voice) const {
    for (auto& v : voices_)
        if (v.id == voice) return &v;
    return nullptr;
}

void AudioMixer::Stop(VoiceId voice) {
    // A voice already fading keeps its countdown, so a second Stop does not restart the fade at
    // full volume.
    if (Voice* v = Find(voice); v && !v->done && v->releaseLeft < 0) v->releaseLeft = Audio::kReleaseFrames;
}

void AudioMixer::SetMasterGain(float gain, bool glide) {
    masterTarget_ = ClampVolume(gain);
    if (!glide) master_ = masterTarget_;
}

void AudioMixer::SetVolume(VoiceId voice, float volume) {
    if (Voice* v = Find(voice)) v->volume = ClampVolume(volume);
}

void AudioMixer::SetLoop(VoiceId voice, bool loop) {
    if (Voice* v = Find(voice)) v->loop = loop;
}

bool AudioMixer::IsPlaying(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v && !v->done && v->releaseLeft < 0;
}

void AudioMixer::Mix(float* out, int frames) {
    const std::size_t count = std::size_t(std::max(frames, 0)) * Audio::kChannels;
    std::fill(out, out + count, 0.0f);
    for (Voice& v : voices_) {
        if (v.done) continue;
        const std::vector<float>& samples = *v.samples;
        const std::size_t channels = std::size_t(v.channels);
        const std::size_t length = samples.size() / channels;
        std::size_t written = 0;
        while (written < std::size_t(frames)) {
            if (v.frame >= length) {
                if (!v.loop) {
                    v.done = true;
                    break;
                }
                v.frame = 0;
            }
            // A run ends at the clip's end, the buffer's end or the fade's end, whichever is
            // nearest: with 100 clip frames left and 256 wanted, a loop mixes 100, wraps, then
            // takes up to 156 more.
            std::size_t run = std::min(length - v.frame, std::size_t(frames) - written);
            if (v.releaseLeft >= 0) run = std::min(run, std::size_t(v.releaseLeft));
            const float* from = samples.data() + v.frame * channels;
            float* to = out + written * Audio::kChannels;
            if (v.releaseLeft < 0) {
                if (channels == Audio::kChannels) {
                    for (std::size_t i = 0; i < run * Audio::kChannels; ++i) to[i] += from[i] * v.volume;
                } else {
                    for (std::size_t f = 0; f < run; ++f) {
                        const float s = from[f] * v.volume;
                        to[2 * f] += s;
                        to[2 * f + 1] += s;
                    }
                }
            } else {
                // A linear fade from the voice's volume to silence over the release.
                for (std::size_t f = 0; f < run; ++f) {
                    // The countdown carries over between Mix calls: releaseLeft 256 gives full
                    // volume on the first frame, and 1 gives 1/256 of it on the last.
                    float gain = v.volume * float(v.releaseLeft - int(f)) / float(Audio::kReleaseFrames);
                    for (std::size_t c = 0; c < Audio::kChannels; ++c)
                        to[f * Audio::kChannels + c] += from[f * channels + (channels == 1 ? 0 : c)] * gain;
                }
                v.releaseLeft -= int(run);
                if (v.releaseLeft <= 0) {
                    v.frame += run;
                    v.done = true;
                    break;
                }
            }
            v.frame += run;
            written += run;
        }
        // A clip that ends exactly with the buffer is marked now, so IsPlaying does not stay true
        // until the next Mix.
        if (!v.loop && v.frame >= length) v.done = true;
    }
    // The master gain glides one step per frame, so a mute or the device's end never jumps.
    const float step = 1.0f / float(Audio::kReleaseFrames);
    for (std::size_t f = 0; f < std::size_t(std::max(frames, 0)); ++f) {
        // The min and max land exactly on the target, which the equality test here and in
        // MasterSettled relies on; going from 1 to 0.5 takes 128 frames.
        if (master_ != masterTarget_)
            master_ = master_ < masterTarget_ ? std::min(masterTarget_, master_ + step)
                                              : std::max(masterTarget_, master_ - step);
        for (int c = 0; c < Audio::kChannels; ++c) {
            float& sample = out[f * Audio::kChannels + std::size_t(c)];
            sample = std::clamp(sample * master_, -1.0f, 1.0f);
        }
    }
    framesMixed_ += std::uint64_t(std::max(frames, 0));
}

void AudioMixer::Collect() {
    std::erase_if(voices_, [](const Voice& v) { return v.done; });
}

}  // namespace Engine

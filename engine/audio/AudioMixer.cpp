#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {
float ClampVolume(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

VoiceId AudioMixer::Play(Samples samples, float volume, bool loop) {
    VoiceId id = nextId_++;
    bool empty = !samples || samples->size() < std::size_t(Audio::kChannels);
    voices_.push_back(Voice{id, std::move(samples), 0, ClampVolume(volume), loop, empty});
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
    if (Voice* v = Find(voice)) v->done = true;
}

void AudioMixer::SetVolume(VoiceId voice, float volume) {
    if (Voice* v = Find(voice)) v->volume = ClampVolume(volume);
}

void AudioMixer::SetLoop(VoiceId voice, bool loop) {
    if (Voice* v = Find(voice)) v->loop = loop;
}

bool AudioMixer::IsPlaying(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v && !v->done;
}

void AudioMixer::Mix(float* out, int frames) {
    const std::size_t count = std::size_t(std::max(frames, 0)) * Audio::kChannels;
    std::fill(out, out + count, 0.0f);
    for (Voice& v : voices_) {
        if (v.done) continue;
        const std::vector<float>& samples = *v.samples;
        const std::size_t length = samples.size() / Audio::kChannels;
        std::size_t written = 0;
        while (written < std::size_t(frames)) {
            if (v.frame >= length) {
                if (!v.loop) {
                    v.done = true;
                    break;
                }
                v.frame = 0;
            }
            std::size_t run = std::min(length - v.frame, std::size_t(frames) - written);
            const float* from = samples.data() + v.frame * Audio::kChannels;
            float* to = out + written * Audio::kChannels;
            for (std::size_t i = 0; i < run * Audio::kChannels; ++i) to[i] += from[i] * v.volume;
            v.frame += run;
            written += run;
        }
        if (!v.loop && v.frame >= length) v.done = true;
    }
    for (std::size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void AudioMixer::Collect() {
    std::erase_if(voices_, [](const Voice& v) { return v.done; });
}

}  // namespace Engine

#include "engine/audio/AudioSource.h"

#include <cmath>

#include "engine/audio/AudioOutput.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

void AudioSource::Play() {
    Stop();
    if (!clip) return;
    playing_ = true;
    startedAt_ = Time::unscaledTime();
    sentVolume_ = volume;
    sentLoop_ = loop;
    voice_ = AudioOutput::Current().Play(clip->data(), volume, loop, clip->channels());
}

void AudioSource::Stop() {
    if (voice_)
        if (AudioOutput* output = AudioOutput::TryCurrent()) output->Stop(voice_);
    voice_ = 0;
    playing_ = false;
}

bool AudioSource::isPlaying() const {
    if (!playing_ || !clip) return false;
    if (loop) return clip->length() > 0;
    return Time::unscaledTime() - startedAt_ < double(clip->length());
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Update() {
    if (!playing_) return;
    if (loop != sentLoop_) {
        // Turning the loop off lets the current pass play out: the clock restarts at its start.
        if (!loop && clip && clip->length() > 0) {
            double elapsed = Time::unscaledTime() - startedAt_;
            startedAt_ = Time::unscaledTime() - std::fmod(elapsed, double(clip->length()));
        }
        sentLoop_ = loop;
        if (AudioOutput* output = AudioOutput::TryCurrent()) output->SetLoop(voice_, loop);
    }
    if (volume != sentVolume_) {
        sentVolume_ = volume;
        if (AudioOutput* output = AudioOutput::TryCurrent()) output->SetVolume(voice_, volume);
    }
    // A clip that has played out ends in the mixer by itself; stopping it here could cut the last
    // buffer the device has not played yet.
    if (!isPlaying()) {
        playing_ = false;
        voice_ = 0;
    }
}

}  // namespace Engine

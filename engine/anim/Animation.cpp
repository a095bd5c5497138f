/*
 * Plays one clip at a time on a game object. While enabled, the component is listed with the
 * AnimationSystem, whose callback leads to Evaluate. Play and Stop only change playing_, time_ and
 * entered_; poses are written in Evaluate, through binder_.
 */
#include "engine/anim/Animation.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

namespace {
void EvaluateAnimation(Component& c, float dt) {
    static_cast<Animation&>(c).Evaluate(dt);
}
}  // namespace

void Animation::Start() {
    // A clip started by other code before Start is kept.
    if (playAutomatically && clip && !playing_) PlayClip(clip);
}

void Animation::OnEnable() {
    AnimationSystem::Current().Add(*this, &EvaluateAnimation);
}

// Leaves playing_ and time_ alone, so a clip resumes where it was after re-enabling.
void Animation::OnDisable() {
    if (Runtime* rt = Runtime::TryCurrent())
        if (auto* system = rt->TryService<AnimationSystem>()) system->Remove(*this);
}

std::shared_ptr<AnimationClip> Animation::GetClip(std::string_view clipName) const {
    if (clip && clip->name == clipName) return clip;
    for (const auto& c : clips)
        if (c && c->name == clipName) return c;
    return nullptr;
}

bool Animation::IsPlaying(std::string_view clipName) const {
    return playing_ && playing_->name == clipName;
}

bool Animation::PlayClip(const std::shared_ptr<AnimationClip>& next) {
    if (playing_ == next) return true;
    playing_ = next;
    time_ = 0;
    entered_ = true;
    return true;
}

bool Animation::Play() {
    if (!clip) {
        // The empty name stands for the default clip in logged_, so this message appears once per
        // component.
        if (logged_.insert("").second)
            Log::Info("Animation on \"" + gameObject()->Path() +
                      "\": Play() without a default clip; ignored");
        return false;
    }
    return PlayClip(clip);
}

bool Animation::Play(std::string_view clipName) {
    auto found = GetClip(clipName);
    if (!found) {
        if (logged_.insert(std::string(clipName)).second)
            Log::Info("Animation on \"" + gameObject()->Path() + "\": no clip named \"" +
                      std::string(clipName) + "\"; ignored");
        return false;
    }
    return PlayClip(found);
}

void Animation::Stop() {
    playing_ = nullptr;
    time_ = 0;
}

void Animation::Evaluate(float deltaTime) {
    if (!playing_ || !gameObject()) return;
    // The binder is reset only when the root object changes, not every frame.
    if (boundRoot_ != gameObject()) {
        binder_.Reset(gameObject(), "Animation on \"" + gameObject()->Path() + "\"");
        boundRoot_ = gameObject();
    }
    // With length 0.2 and frames of 0.1, the sampled times are 0, 0.1 and 0.2, and an unlooped
    // clip stops after the third.
    if (entered_)
        entered_ = false;
    else
        time_ += deltaTime;
    // This copy keeps the clip alive if playing_ changes during the write; the final comparison
    // then spares the newly started clip.
    std::shared_ptr<AnimationClip> current = playing_;
    // A clip without length counts as finished, which avoids dividing by zero.
    float normalized = current->length > 0 ? time_ / current->length : 1.0f;
    binder_.BeginFrame();
    binder_.BeginLayer();
    binder_.Sample(current, normalized, 1);
    binder_.EndLayer(1);
    binder_.Write(false);
    // The last pose of a clamped clip has been written; it stops here.
    if (!current->loop && normalized >= 1 && playing_ == current) Stop();
}

}  // namespace Engine

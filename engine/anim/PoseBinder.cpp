/*
 * Blends clip curves in flat arrays that share one channel index, and passes the results to the
 * setters of the bindings. Entry resolves each curve of a clip to a channel once and caches the
 * indices, while ChannelFor creates the property and channel records behind them. BeginFrame loads
 * the rest values into values_, Sample adds to the layer sums, EndLayer folds those into values_,
 * and Write hands them to the targets. Properties and channels are only appended until Reset
 * clears them together with the cache, which keeps the cached indices valid.
 */
#include "engine/anim/PoseBinder.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace Engine {

namespace {

// Discrete properties hold each key's value until the next key.
float StepValue(const AnimationCurve& curve, float time) {
    const auto& keys = curve.keys();
    if (keys.empty()) return 0;
    // Finds the first key later than time; the key before it holds. With keys (0, 1) and (1, 0) as
    // time and value, time 0.99 gives 1 and time 1 gives 0. Before the first key, the first value
    // applies.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    return next == keys.begin() ? keys.front().value : (next - 1)->value;
}

}  // namespace

// Writes nothing back to the old targets. logged_ is kept, so a message already given is not
// repeated after rebinding.
void PoseBinder::Reset(GameObject* root, std::string owner) {
    root_ = root;
    owner_ = std::move(owner);
    properties_.clear();
    channels_.clear();
    otherProperties_ = 0;
    clips_.clear();
    values_.clear();
    layerSum_.clear();
    layerWeight_.clear();
    layerTouched_.clear();
    frameTouched_.clear();
}

void PoseBinder::LogOnce(const std::string& key, const std::string& line) {
    if (logged_.insert(key).second) Log::Info(line);
}

// Clips that animate the same property of the same object share one Property, and curves for the
// same slot share one channel. That sharing is what lets their samples blend.
int PoseBinder::ChannelFor(Object& target, const AnimationBindings::Match& match) {
    std::size_t p = 0;
    for (; p < properties_.size(); ++p) {
        const Property& prop = properties_[p];
        if (prop.target.get() == &target && prop.binding == match.binding && prop.name == match.name) break;
    }
    if (p == properties_.size()) {
        Property prop;
        prop.target = &target;
        prop.binding = match.binding;
        prop.name = match.name;
        // The rest value is whatever the property holds when it is first bound, so binding has to
        // come before anything animates it.
        prop.rest = match.binding->get(target, match.name);
        prop.ofTransform = dynamic_cast<Transform*>(&target) != nullptr;
        if (!prop.ofTransform) ++otherProperties_;
        properties_.push_back(std::move(prop));
    }
    // The reference stays valid below because only channels_ and the per-channel arrays grow
    // there, not properties_.
    int& channel = properties_[p].channels[match.channel];
    if (channel < 0) {
        channel = static_cast<int>(channels_.size());
        channels_.push_back({static_cast<int>(p), match.channel, match.binding->discrete});
        // These five arrays must grow in step with channels_, since one index addresses them all.
        values_.push_back(0);
        layerSum_.push_back(0);
        layerWeight_.push_back(0);
        layerTouched_.push_back(0);
        frameTouched_.push_back(0);
    }
    return channel;
}

void PoseBinder::Bind(const std::shared_ptr<const AnimationClip>& clip) {
    if (clip) Entry(clip);
}

const PoseBinder::BoundClip& PoseBinder::Entry(const std::shared_ptr<const AnimationClip>& clip) {
    BoundClip& entry = clips_[clip.get()];
    // A new entry or one whose clip was freed locks to null, which differs from the non-null clip
    // passed in, so it is bound afresh.
    if (entry.clip.lock() == clip) return entry;
    entry.clip = clip;
    // Curves skipped below stay at -1 and Sample passes over them. They are not retried while the
    // entry lasts, so an object added under the root later is not picked up.
    entry.channels.assign(clip->curves.size(), -1);
    std::string clipName = clip->assetPath.empty() ? "\"" + clip->name + "\"" : clip->assetPath;
    for (std::size_t i = 0; i < clip->curves.size(); ++i) {
        const ClipCurve& curve = clip->curves[i];
        std::string what = curve.component + "." + curve.property;
        if (!root_) continue;
        GameObject* object = curve.path.empty() ? root_ : root_->Find(curve.path);
        if (!object) {
            // The key holds the path but not the clip, so several clips missing the same object
            // give one line.
            LogOnce("object:" + curve.path, owner_ + ": clip " + clipName + " animates \"" + curve.path +
                                                "\", which is no object below \"" + root_->Path() +
                                                "\"; its curves are ignored");
            continue;
        }
        auto match = AnimationBindings::Find(curve.component, curve.property);
        if (!match) {
            LogOnce("property:" + what, owner_ + ": clip " + clipName + " animates " + what +
                                            ", which is not an animatable property; ignored");
            continue;
        }
        Object* target = match->binding->find(*object);
        if (!target) {
            LogOnce("component:" + curve.path + ":" + curve.component,
                    owner_ + ": clip " + clipName + " animates " + what + " on \"" + object->Path() +
                        "\", which has no " + curve.component + "; ignored");
            continue;
        }
        entry.channels[i] = ChannelFor(*target, *match);
    }
    return entry;
}

void PoseBinder::BeginFrame(bool transforms) {
    sampleTransforms_ = transforms;
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const Channel& ch = channels_[c];
        values_[c] = properties_[ch.property].rest[ch.slot];
        frameTouched_[c] = 0;
    }
}

void PoseBinder::BeginLayer() {
    std::fill(layerSum_.begin(), layerSum_.end(), 0.0f);
    std::fill(layerWeight_.begin(), layerWeight_.end(), 0.0f);
    std::fill(layerTouched_.begin(), layerTouched_.end(), 0);
}

void PoseBinder::Sample(const std::shared_ptr<const AnimationClip>& clip, float normalizedTime,
                        float weight) {
    // Written as a negated comparison so that a NaN weight is rejected too.
    if (!clip || !(weight > 0)) return;
    const BoundClip& entry = Entry(clip);
    float time = clip->TimeAt(normalizedTime);
    for (std::size_t i = 0; i < entry.channels.size(); ++i) {
        int c = entry.channels[i];
        if (c < 0 || (!sampleTransforms_ && properties_[channels_[c].property].ofTransform)) continue;
        const AnimationCurve& curve = clip->curves[i].curve;
        float v = channels_[c].discrete ? StepValue(curve, time) : curve.Evaluate(time);
        layerSum_[c] += weight * v;
        layerWeight_[c] += weight;
        layerTouched_[c] = 1;
    }
}

void PoseBinder::EndLayer(float layerWeight) {
    float w = std::clamp(layerWeight, 0.0f, 1.0f);
    // A layer without weight marks nothing as touched, so by itself it causes no write.
    if (!(w > 0)) return;
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        if (!layerTouched_[c]) continue;
        float below = values_[c];
        // Weight missing to 1 is filled from below. With below 10 and one sample of 20 at weight
        // 0.75, the value is 15 + 0.25 * 10 = 17.5; a layer weight of 0.5 then gives 13.75. The
        // max stops sample weights above 1 from subtracting the value below.
        float layerValue = layerSum_[c] + std::max(0.0f, 1 - layerWeight_[c]) * below;
        values_[c] = below + (layerValue - below) * w;
        frameTouched_[c] = 1;
    }
}

void PoseBinder::Write(bool allProperties, bool transforms) {
    // By index: a setter may switch objects on or off, and their hooks may do anything.
    for (std::size_t p = 0; p < properties_.size(); ++p) {
        Object* target = properties_[p].target.get();
        if (!target) continue;
        const Property& prop = properties_[p];
        if (prop.ofTransform && !transforms) continue;
        bool any = allProperties;
        for (int c : prop.channels) any = any || (c >= 0 && frameTouched_[c]);
        if (!any) continue;
        // Supplies the slots that are not overwritten below. Without the hold flag they keep the
        // target's current value, so a curve on x alone leaves changes made to y by other code.
        Vector4 v = prop.binding->holdUnanimatedChannels ? prop.rest : prop.binding->get(*target, prop.name);
        for (int slot = 0; slot < 4; ++slot) {
            int c = prop.channels[slot];
            if (c < 0 || !(allProperties || frameTouched_[c])) continue;
            // A blended on/off value becomes a clean switch again: 1 at weight 0.6 and 0 at weight
            // 0.4 blend to 0.6, written as 1.
            v[slot] = channels_[c].discrete ? (values_[c] >= 0.5f ? 1.0f : 0.0f) : values_[c];
        }
        // Taken out of prop first: code run by the setter may call Reset or Bind, which can leave
        // prop dangling while the setter still uses the name.
        const AnimationBindings::Binding* binding = prop.binding;
        std::string name = prop.name;
        binding->set(*target, name, v);
    }
}

}  // namespace Engine

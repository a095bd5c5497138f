// PoseBinder (internal to the animation module): connects the curves of clips to the properties of
// an object tree, accumulates the weighted samples of one frame and writes the result.
//
// A frame: BeginFrame, then per layer BeginLayer, Sample for every playing clip, EndLayer with the
// layer's weight, and finally Write. Within a layer the sample weights should add up to at most 1;
// what is missing to 1 keeps the value below the layer (the lower layers', or the rest value).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/AnimationBindings.h"
#include "engine/anim/AnimationClip.h"
#include "engine/core/Ref.h"

namespace Engine {

class PoseBinder {
  public:
    // Forgets every binding; later clips bind below `root`. `owner` names the animating
    // component in log lines.
    void Reset(GameObject* root, std::string owner);
    // Binds the curves of `clip` to targets (once per clip) and captures the rest values of
    // properties seen for the first time. A curve whose object, component or property is missing
    // is left out, with one log line.
    void Bind(const std::shared_ptr<const AnimationClip>& clip);

    // Without `transforms`, the frame's samples leave out the properties of transforms (a frame
    // whose Write leaves them as they are).
    void BeginFrame(bool transforms = true);
    void BeginLayer();
    // Adds `clip` at `normalizedTime` (1 = one length) with `weight` to the current layer.
    void Sample(const std::shared_ptr<const AnimationClip>& clip, float normalizedTime, float weight);
    void EndLayer(float layerWeight);
    // Writes the frame's values: every bound property when `allProperties` (channels nobody
    // sampled return to their rest values), else only the properties sampled this frame; the
    // properties of transforms only with `transforms`.
    void Write(bool allProperties, bool transforms = true);
    // Whether every bound property belongs to a transform.
    bool OnlyTransforms() const { return otherProperties_ == 0; }

  private:
    struct Property {
        Ref<Object> target;
        const AnimationBindings::Binding* binding = nullptr;
        std::string name;
        Vector4 rest{0};
        int channels[4] = {-1, -1, -1, -1};  // channel index per slot, -1 when no curve animates it
        bool ofTransform = false;
    };
    struct Channel {
        int property = 0;
        int slot = 0;
        bool discrete = false;
    };

    int ChannelFor(Object& target, const AnimationBindings::Match& match);
    void LogOnce(const std::string& key, const std::string& line);

    GameObject* root_ = nullptr;
    std::string owner_;
    std::vector<Property> properties_;
    std::vector<Channel> channels_;
    std::size_t otherProperties_ = 0;  // properties not of a transform
    bool sampleTransforms_ = true;
    struct BoundClip {
        std::weak_ptr<const AnimationClip> clip;  // tells a freed clip from a new one at its address
        std::vector<int> channels;                // per curve, -1 when unbound
    };
    const BoundClip& Entry(const std::shared_ptr<const AnimationClip>& clip);
    std::map<const AnimationClip*, BoundClip> clips_;
    std::set<std::string> logged_;

    std::vector<float> values_;    // the frame's result so far, per channel
    std::vector<float> layerSum_;  // weighted samples of the current layer
    std::vector<float> layerWeight_;
    std::vector<char> layerTouched_;
    std::vector<char> frameTouched_;
};

}  // namespace Engine

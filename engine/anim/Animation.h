// Animation: a clip player without a state machine. It holds a list of clips and plays one of
// them by name, writing its curves to the object and its descendants once per frame in the
// Animation phase, with the scaled frame time.
//
//   { "type": "Animation", "clip": {"asset": "anim/gun_idle"}, "playAutomatically": true,
//     "clips": [ {"asset": "anim/gun_fire"}, {"name": "Recoil", "length": 0.2, "curves": [...]} ] }
//
// A clip's name is its "name", or the last part of its asset path. A clamped clip stops playing
// when its length has passed and leaves its last pose; a looping clip plays until stopped. Only
// the properties of the playing clip are written. A clip starts showing its first pose at the next
// Animation phase and advances from the frame after.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/PoseBinder.h"
#include "engine/core/Component.h"
#include "engine/reflect/Fields.h"

namespace Engine {

class Animation : public Component {
  public:
    std::shared_ptr<AnimationClip> clip;  // the default clip, played by Play() and automatically
    std::vector<std::shared_ptr<AnimationClip>> clips;
    bool playAutomatically = true;  // play `clip` before the first frame
    static void Describe(Fields<Animation>& f) {
        f("clip", &Animation::clip);
        f("clips", &Animation::clips);
        f("playAutomatically", &Animation::playAutomatically);
    }

    // Plays the default clip; false when there is none.
    bool Play();
    // Plays the clip of that name from its start; if it is playing already it goes on without
    // rewinding (Stop first to restart it). False, with one log line per name, when there is none.
    bool Play(std::string_view clipName);
    // Stops playing and rewinds; the object keeps its current pose.
    void Stop();
    bool IsPlaying() const { return playing_ != nullptr; }
    bool IsPlaying(std::string_view clipName) const;
    // The clip of that name among `clip` and `clips`, or null.
    std::shared_ptr<AnimationClip> GetClip(std::string_view clipName) const;
    // Seconds into the playing clip (0 when stopped).
    float time() const { return time_; }

    // Advances by `deltaTime` seconds and writes the pose; the Animation phase calls this.
    void Evaluate(float deltaTime);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    bool PlayClip(const std::shared_ptr<AnimationClip>& clip);

    std::shared_ptr<AnimationClip> playing_;
    float time_ = 0;
    bool entered_ = false;
    PoseBinder binder_;
    GameObject* boundRoot_ = nullptr;
    std::set<std::string> logged_;
};

}  // namespace Engine

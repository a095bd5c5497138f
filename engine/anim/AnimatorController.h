// AnimatorController: the data asset behind an Animator. Named parameters that game code sets,
// and layers of states (each playing a clip or a 1-D blend of clips) joined by transitions that
// fire on parameter conditions.
//
// Data asset (content/<path>.json):
//   { "type": "AnimatorController",
//     "parameters": [
//       {"name": "shop", "type": "Trigger"},
//       {"name": "isSleeping", "type": "Bool", "default": false},
//       {"name": "level", "type": "Int", "default": 0},
//       {"name": "Blend", "type": "Float", "default": 0.5} ],
//     "layers": [
//       { "name": "Base", "weight": 1,       weight in [0, 1], default 1
//         "defaultState": "Idle",            default: the first state
//         "states": [
//           {"name": "Idle", "clip": {"asset": "anim/hand_idle"}, "speed": 1},
//           {"name": "Aim", "blend": {"parameter": "Blend", "motions": [
//               {"threshold": 0, "clip": {"asset": "anim/aim_left"}},
//               {"threshold": 1, "clip": {"asset": "anim/aim_right"}} ]}},
//           {"name": "Empty"} ],             a state without a clip animates nothing
//         "transitions": [
//           {"from": "Idle", "to": "Aim", "conditions": [{"parameter": "shop"}], "duration": 0.25},
//           {"from": "Any State", "to": "Idle", "conditions": [{"parameter": "level", "greater": 2}]},
//           {"from": "Aim", "to": "Idle", "exitTime": 1} ] } ] }
//
// Conditions: {"parameter": p} holds while trigger p is set or bool p is true;
// {"parameter": p, "equals": v} (bool, int or float), "notEquals", "greater" or "less" (int, float).
// A transition fires when all its conditions hold and, if it has an "exitTime", once the source
// state's normalised time (1 = one length of its clip) has reached it. "duration" is the cross-fade
// in seconds (0: cut); "offset" the normalised time at which the target starts. Transitions from
// "Any State" are tried before those of the current state, in the order written, and never lead to
// the current state itself unless "canTransitionToSelf" is true. Every mistake (an unknown state or
// parameter, a comparison that does not suit the parameter's type) is a content error naming the
// file and the field.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/reflect/Asset.h"
#include "engine/reflect/Fields.h"

namespace Engine {

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };
const char* ParameterTypeName(AnimatorControllerParameterType type);

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
    int nameHash = 0;  // Animator::StringToHash(name), set on load
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
    bool comparesBool = false;  // written as "equals"/"notEquals" with true or false
    int parameterIndex = -1;    // set on load
};

template <>
struct Codec<AnimatorControllerParameter> {
    static void Read(const Json& v, AnimatorControllerParameter& out, ReadContext& ctx);
    static void Write(const AnimatorControllerParameter& p, Json& out);
    static void Copy(AnimatorControllerParameter& dst, const AnimatorControllerParameter& src, const Remap&) {
        dst = src;
    }
};

template <>
struct Codec<AnimatorCondition> {
    static void Read(const Json& v, AnimatorCondition& out, ReadContext& ctx);
    static void Write(const AnimatorCondition& c, Json& out);
    static void Copy(AnimatorCondition& dst, const AnimatorCondition& src, const Remap&) { dst = src; }
};

struct BlendMotion {
    float threshold = 0;
    std::shared_ptr<AnimationClip> clip;
    static void Describe(Fields<BlendMotion>& f) {
        f("threshold", &BlendMotion::threshold);
        f("clip", &BlendMotion::clip);
    }
};

// A 1-D blend tree: the motions on both sides of the parameter's value, weighted by distance.
struct BlendTree {
    std::string parameter;
    std::vector<BlendMotion> motions;  // ascending thresholds
    int parameterIndex = -1;           // set on load
    static void Describe(Fields<BlendTree>& f) {
        f("parameter", &BlendTree::parameter);
        f("motions", &BlendTree::motions);
    }
    bool empty() const { return parameter.empty() && motions.empty(); }
};

struct AnimatorState {
    std::string name;
    float speed = 1;
    std::shared_ptr<AnimationClip> clip;
    BlendTree blend;
    int nameHash = 0;  // set on load
    static void Describe(Fields<AnimatorState>& f) {
        f("name", &AnimatorState::name);
        f("speed", &AnimatorState::speed);
        f("clip", &AnimatorState::clip);
        f("blend", &AnimatorState::blend);
    }
};

struct AnimatorTransition {
    static constexpr const char* kAnyState = "Any State";
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    float exitTime = -1;  // normalised; negative: none
    float duration = 0;   // seconds
    float offset = 0;     // normalised start time of the target
    bool canTransitionToSelf = false;
    int fromIndex = -1;  // set on load; -1 for "Any State"
    int toIndex = -1;
    static void Describe(Fields<AnimatorTransition>& f) {
        f("from", &AnimatorTransition::from);
        f("to", &AnimatorTransition::to);
        f("conditions", &AnimatorTransition::conditions);
        f("exitTime", &AnimatorTransition::exitTime);
        f("duration", &AnimatorTransition::duration);
        f("offset", &AnimatorTransition::offset);
        f("canTransitionToSelf", &AnimatorTransition::canTransitionToSelf);
    }
    bool hasExitTime() const { return exitTime >= 0; }
    bool fromAnyState() const { return fromIndex < 0; }
};

struct AnimatorControllerLayer {
    std::string name;
    float weight = 1;
    std::string defaultState;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    int defaultStateIndex = -1;  // set on load; -1 when the layer has no states
    static void Describe(Fields<AnimatorControllerLayer>& f) {
        f("name", &AnimatorControllerLayer::name);
        f("weight", &AnimatorControllerLayer::weight);
        f("defaultState", &AnimatorControllerLayer::defaultState);
        f("states", &AnimatorControllerLayer::states);
        f("transitions", &AnimatorControllerLayer::transitions);
    }
    int FindState(std::string_view name) const;  // -1 when absent
    int FindState(int nameHash) const;
};

class AnimatorController : public Asset {
  public:
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorControllerLayer> layers;
    static void Describe(Fields<AnimatorController>& f) {
        f("parameters", &AnimatorController::parameters);
        f("layers", &AnimatorController::layers);
    }

    // Resolves names to indices and checks the whole controller; throws a ContentError naming the
    // file and the field.
    void OnLoaded() override;

    struct Problem {
        std::string field;  // e.g. "layers[0].transitions[1].to"
        std::string problem;
    };
    // The same for controllers built in code: resolves and returns the first problem, if any.
    std::optional<Problem> Resolve();

    int FindParameter(int nameHash) const;  // index, -1 when absent
};

}  // namespace Engine

// Animator: plays an AnimatorController on its object. Game code sets the controller's parameters
// (by id or by name) and may jump to states; each frame, in the Animation phase after the Updates
// and routines, the animator advances its layers by the scaled frame time, fires the transitions
// whose conditions hold, and writes the blended clips to the object and its descendants.
//
// Parameter ids come from StringToHash, computed once from the names into class-wide constants:
//   static constexpr int kShop = Engine::Animator::StringToHash("shop");
//   animator->SetTrigger(kShop);
// An id or name the controller does not have, or a parameter set as the wrong kind, is ignored
// with one log line per id for the life of the animator.
//
// Layers are evaluated in index order; each overrides the layers below it by its weight (0: no
// effect, 1: replaces), on the properties its playing states animate. Properties that the
// controller's clips animate but no playing state does are held at the values they had when the
// animator first evaluated. A state entered by Play or by the default shows its start in the
// frame it is entered (at the next Animation phase) and advances from the frame after; a state
// entered by a transition starts in the frame the transition fires. Only one transition per layer
// fires per frame, and none while the layer is cross-fading.
//
// Disabling the animator (or its object) pauses it: parameters and states are kept.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/PoseBinder.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"

namespace Engine {

struct AnimatorStateInfo {
    std::string name;  // empty when the layer has no state
    int shortNameHash = 0;
    float normalizedTime = 0;  // 1 = one length; keeps counting past 1
    float length = 0;          // seconds of one pass at speed 1
    bool loop = false;
    bool IsName(std::string_view stateName) const { return name == stateName; }
};

// What an animator does while no renderer of its object or below it was taken in by a camera in
// the last frame drawn. AlwaysAnimate writes its pose all the same. CullUpdateTransforms keeps its
// states running (time passes, transitions fire, properties other than transforms are written)
// but leaves the transforms as they stand until something of it is seen again, from the frame
// after. In a run that draws no frames, or for an object that draws nothing, it always animates.
enum class AnimatorCullingMode { AlwaysAnimate, CullUpdateTransforms };

class Animator : public Component {
  public:
    std::shared_ptr<AnimatorController> controller;
    float speed = 1;  // multiplies the frame time
    AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;
    static void Describe(Fields<Animator>& f) {
        f("controller", &Animator::controller);
        f("speed", &Animator::speed);
        f("cullingMode", &Animator::cullingMode);
    }

    // FNV-1a (32 bit) of the UTF-8 bytes of `name`, as a signed int: offset basis 2166136261,
    // prime 16777619. Stable across runs and platforms; "" gives -2128831035.
    static constexpr int StringToHash(std::string_view name) {
        std::uint32_t h = 2166136261u;
        for (char c : name) {
            h ^= static_cast<unsigned char>(c);
            h *= 16777619u;
        }
        return static_cast<int>(h);
    }

    // --- parameters
    void SetTrigger(int id);
    void SetTrigger(std::string_view name);
    void ResetTrigger(int id);
    void ResetTrigger(std::string_view name);
    void SetBool(int id, bool value);
    void SetBool(std::string_view name, bool value);
    bool GetBool(int id);
    bool GetBool(std::string_view name);
    void SetInteger(int id, int value);
    void SetInteger(std::string_view name, int value);
    int GetInteger(int id);
    int GetInteger(std::string_view name);
    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value);
    float GetFloat(int id);
    float GetFloat(std::string_view name);
    // Whether trigger `id` is set and not yet consumed by a transition.
    bool IsTriggerSet(int id);
    bool HasParameter(int id) const;

    // --- layers
    int layerCount() const;
    std::string GetLayerName(int layerIndex) const;       // empty when out of range
    int GetLayerIndex(std::string_view layerName) const;  // -1 when absent
    float GetLayerWeight(int layerIndex);                 // 0 when out of range
    void SetLayerWeight(int layerIndex, float weight);    // clamped to [0, 1]; ignores a bad index

    // --- states
    // Jumps to a state at once (no cross-fade), starting at `normalizedTime`. With layer -1 the
    // first layer that has the state plays it. An unknown state is ignored with one log line.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0);
    void Play(int stateNameHash, int layer = -1, float normalizedTime = 0);
    // Cross-fades to a state over `duration` seconds.
    void CrossFade(std::string_view stateName, float duration, int layer = -1, float normalizedTime = 0);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex);
    bool IsInTransition(int layerIndex);

    // Advances by `deltaTime` seconds and writes the pose; the Animation phase calls this with the
    // scaled frame time. Public for tools and tests that step an animator alone.
    void Evaluate(float deltaTime);
    // Binds the clips again below the object and captures fresh rest values (after the object's
    // children changed).
    void Rebind();

    void OnEnable() override;
    void OnDisable() override;

  private:
    struct ParameterValue {
        float f = 0;
        int i = 0;
        bool b = false;
    };
    struct LayerState {
        float weight = 1;
        int state = -1;
        float time = 0;       // normalised
        bool entered = true;  // entered by Play or the default: hold the start for one evaluation
        int previous = -1;    // the state fading out, -1 when none
        float previousTime = 0;
        float fadeDuration = 0;
        float fadeElapsed = 0;
    };

    bool Ready();  // builds the runtime state from the controller when it is new or changed
    int ParameterIndex(int id, AnimatorControllerParameterType type, std::string_view name);
    void LogOnce(const std::string& key, const std::string& line);
    void Enter(int layer, int state, float normalizedTime, float fade);
    float StateLength(const AnimatorState& state) const;
    void Advance(int layer, float dt);
    bool ConditionsHold(const AnimatorTransition& t) const;
    void TryTransitions(int layer);
    void SampleState(const AnimatorState& state, float normalizedTime, float weight);
    void FindAndPlay(int stateHash, std::string_view shownName, int layer, float normalizedTime, float fade);
    bool Culled();  // by cullingMode, now

    std::shared_ptr<AnimatorController> built_;  // the controller the state below was built from
    std::vector<ParameterValue> values_;
    std::vector<LayerState> layers_;
    PoseBinder binder_;
    bool valid_ = false;
    bool bound_ = false;
    std::set<std::string> logged_;
    // The renderers at and below the object (as components: this module's headers name no render
    // type), found at the first look that needs them and again after Rebind.
    std::vector<Ref<Component>> renderers_;
    bool renderersFound_ = false;
};

}  // namespace Engine

OH_ENUM_NAMES(Engine::AnimatorCullingMode, {"AlwaysAnimate", Engine::AnimatorCullingMode::AlwaysAnimate},
              {"CullUpdateTransforms", Engine::AnimatorCullingMode::CullUpdateTransforms});

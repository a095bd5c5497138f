/*
 * Plays a controller's state machine on a game object. While enabled, an Animator is registered
 * with AnimationSystem, which calls Evaluate once a frame; that advances each layer's state, tries
 * its transitions, and then blends the states' clips through binder_. Ready turns the controller
 * into per-animator values_ and layers_, whose indices match the controller's parameters and
 * layers, so methods that use them call it first or run after it. Parameter setters and Play
 * change just that stored state, and the next Evaluate shows the effect on the object.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/MeshRenderer.h"

namespace Engine {

namespace {

using Type = AnimatorControllerParameterType;
using Mode = AnimatorConditionMode;

void EvaluateAnimator(Component& c, float dt) {
    // The cast holds because OnEnable registers this function together with an Animator.
    static_cast<Animator&>(c).Evaluate(dt);
}

std::string Quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// The one or two motions around `value` and their weights.
struct MotionPair {
    // Index -1 means no motion in that slot.
    int a = 0, b = -1;
    float wa = 1, wb = 0;
};

// Expects thresholds in ascending order. With thresholds 0, 1 and 3 and a value of 1.5, k is 1 and
// t is 0.25, so motion 1 gets 0.75 and motion 2 gets 0.25.
MotionPair BlendWeights(const BlendTree& blend, float value) {
    const auto& m = blend.motions;
    int n = static_cast<int>(m.size());
    if (n == 0) return {-1, -1, 0, 0};
    // Written as a negation so that NaN also selects the first motion instead of reaching the
    // division below.
    if (!(value > m.front().threshold)) return {0, -1, 1, 0};
    if (value >= m.back().threshold) return {n - 1, -1, 1, 0};
    int k = 0;
    while (k + 1 < n && m[k + 1].threshold <= value) ++k;
    // The value lies at or above threshold k and below the next one, so the next motion exists and
    // the divisor is above zero, even where thresholds repeat.
    float t = (value - m[k].threshold) / (m[k + 1].threshold - m[k].threshold);
    return {k, k + 1, 1 - t, t};
}

bool Compare(float value, Mode mode, float threshold) {
    switch (mode) {
        case Mode::Greater:
            return value > threshold;
        case Mode::Less:
            return value < threshold;
        case Mode::Equals:
            return value == threshold;
        case Mode::NotEqual:
            return value != threshold;
        default:
            return false;
    }
}

}  // namespace

// ------------------------------------------------------------------------------------------ setup

void Animator::OnEnable() {
    // Add drops an earlier entry for the same component first, so enabling again does not evaluate
    // it twice a frame.
    AnimationSystem::Current().Add(*this, &EvaluateAnimator);
}

void Animator::OnDisable() {
    // Either lookup may yield null, and then there is no list to leave. Disabling during a step is
    // allowed for: AnimationSystem walks a snapshot and skips players that are no longer enabled.
    if (Runtime* rt = Runtime::TryCurrent())
        if (auto* system = rt->TryService<AnimationSystem>()) system->Remove(*this);
}

void Animator::LogOnce(const std::string& key, const std::string& line) {
    // Setters may run every frame, so each key is logged once per animator. Keys carry the id or
    // index concerned, which lets a different mistake still be reported.
    if (!logged_.insert(key).second) return;
    std::string where = gameObject() ? Quote(gameObject()->Path()) : std::string("(no object)");
    Log::Info("Animator on " + where + ": " + line);
}

bool Animator::Ready() {
    // The result is cached per controller pointer. Assigning another controller rebuilds
    // everything on the next call, whereas editing the same one in place goes unnoticed here.
    if (controller == built_) return valid_;
    // Remembered before the checks, so an invalid controller is not resolved again on each call.
    built_ = controller;
    valid_ = false;
    values_.clear();
    layers_.clear();
    bound_ = false;
    if (!built_) return false;
    // Loaded controllers are resolved already; this also covers controllers built in code.
    if (auto problem = built_->Resolve()) {
        LogOnce("invalid:" + built_->ToString(), "controller " + built_->ToString() + " is invalid at " +
                                                     problem->field + ": " + problem->problem +
                                                     "; it does nothing");
        return false;
    }
    for (const auto& p : built_->parameters) {
        ParameterValue v;
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        // Triggers start unset whatever their default says; only a Bool takes defaultBool.
        v.b = p.type == Type::Bool && p.defaultBool;
        values_.push_back(v);
    }
    for (const auto& l : built_->layers) {
        LayerState s;
        s.weight = std::clamp(l.weight, 0.0f, 1.0f);
        s.state = l.defaultStateIndex;
        layers_.push_back(s);
    }
    valid_ = true;
    return true;
}

void Animator::Rebind() {
    // Playback and parameter values survive; the next Evaluate binds the clips again and Culled
    // searches for renderers again. Call it after the objects below this one have changed.
    bound_ = false;
    renderersFound_ = false;
}

bool Animator::Culled() {
    // Until a first frame has been drawn, no renderer has had a chance to be visible, so nothing
    // is culled yet.
    if (cullingMode == AnimatorCullingMode::AlwaysAnimate || Renderer::FramesDrawn() == 0) return false;
    // The list is kept until Rebind, so renderers added to the children later do not count before
    // then.
    if (!renderersFound_) {
        renderers_.clear();
        for (Renderer* r : gameObject()->GetComponentsInChildren<Renderer>(true)) renderers_.emplace_back(r);
        renderersFound_ = true;
    }
    // In a larger scene each renderer is a cache miss of its own: ask for all of them at once.
    for (const Ref<Component>& r : renderers_) r.PrefetchTarget();
    bool drawsAny = false;
    for (const Ref<Component>& r : renderers_)
        if (Component* c = r.get()) {
            if (static_cast<Renderer*>(c)->isVisible()) return false;
            drawsAny = true;
        }
    // Culled means that renderers exist and none is visible. With no live renderer the answer is
    // false, so an object that draws nothing keeps animating.
    return drawsAny;
}

// ------------------------------------------------------------------------------------------ parameters

int Animator::ParameterIndex(int id, Type type, std::string_view name) {
    // All setters and getters come through here. Because Ready builds the value table on demand, a
    // parameter set before the first frame is kept. An invalid controller was already logged
    // there, so this reports just a missing one.
    if (!Ready()) {
        if (!controller)
            LogOnce("no-controller", "no controller is set; parameter changes and Play are ignored");
        return -1;
    }
    int index = built_->FindParameter(id);
    if (index < 0) {
        std::string shown =
            name.empty() ? "with id " + std::to_string(id) : Quote(name) + " (id " + std::to_string(id) + ")";
        LogOnce("param:" + std::to_string(id),
                "no parameter " + shown + " in controller " + built_->ToString() + "; ignored");
        return -1;
    }
    const auto& p = built_->parameters[index];
    // Types must match exactly: SetFloat on an Int parameter is logged and ignored, not converted.
    if (p.type != type) {
        LogOnce("param:" + std::to_string(id), "parameter " + Quote(p.name) + " is of type " +
                                                   ParameterTypeName(p.type) + ", not " +
                                                   ParameterTypeName(type) + "; ignored");
        return -1;
    }
    return index;
}

void Animator::SetTrigger(int id) {
    // Stays set across frames until a transition that requires it fires or ResetTrigger clears it.
    if (int i = ParameterIndex(id, Type::Trigger, {}); i >= 0) values_[i].b = true;
}
void Animator::SetTrigger(std::string_view name) {
    // The name is hashed on each call and passed along for the log text; the id overload skips the
    // hashing.
    if (int i = ParameterIndex(StringToHash(name), Type::Trigger, name); i >= 0) values_[i].b = true;
}
void Animator::ResetTrigger(int id) {
    if (int i = ParameterIndex(id, Type::Trigger, {}); i >= 0) values_[i].b = false;
}
void Animator::ResetTrigger(std::string_view name) {
    if (int i = ParameterIndex(StringToHash(name), Type::Trigger, name); i >= 0) values_[i].b = false;
}
bool Animator::IsTriggerSet(int id) {
    int i = ParameterIndex(id, Type::Trigger, {});
    return i >= 0 && values_[i].b;
}

void Animator::SetBool(int id, bool value) {
    if (int i = ParameterIndex(id, Type::Bool, {}); i >= 0) values_[i].b = value;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (int i = ParameterIndex(StringToHash(name), Type::Bool, name); i >= 0) values_[i].b = value;
}
bool Animator::GetBool(int id) {
    int i = ParameterIndex(id, Type::Bool, {});
    // A missing or mistyped parameter reads as false, and as 0 in the number getters.
    return i >= 0 && values_[i].b;
}
bool Animator::GetBool(std::string_view name) {
    int i = ParameterIndex(StringToHash(name), Type::Bool, name);
    return i >= 0 && values_[i].b;
}

void Animator::SetInteger(int id, int value) {
    if (int i = ParameterIndex(id, Type::Int, {}); i >= 0) values_[i].i = value;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (int i = ParameterIndex(StringToHash(name), Type::Int, name); i >= 0) values_[i].i = value;
}
int Animator::GetInteger(int id) {
    int i = ParameterIndex(id, Type::Int, {});
    return i >= 0 ? values_[i].i : 0;
}
int Animator::GetInteger(std::string_view name) {
    int i = ParameterIndex(StringToHash(name), Type::Int, name);
    return i >= 0 ? values_[i].i : 0;
}

void Animator::SetFloat(int id, float value) {
    if (int i = ParameterIndex(id, Type::Float, {}); i >= 0) values_[i].f = value;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (int i = ParameterIndex(StringToHash(name), Type::Float, name); i >= 0) values_[i].f = value;
}
float Animator::GetFloat(int id) {
    int i = ParameterIndex(id, Type::Float, {});
    return i >= 0 ? values_[i].f : 0.0f;
}
float Animator::GetFloat(std::string_view name) {
    int i = ParameterIndex(StringToHash(name), Type::Float, name);
    return i >= 0 ? values_[i].f : 0.0f;
}

bool Animator::HasParameter(int id) const {
    // Asks the controller directly, so it neither builds state nor logs, which makes it suitable
    // for probing.
    return controller && controller->FindParameter(id) >= 0;
}

// ------------------------------------------------------------------------------------------ layers

int Animator::layerCount() const {
    // Counts the assigned controller's layers, even before Ready has built them or if it finds the
    // controller invalid.
    return controller ? static_cast<int>(controller->layers.size()) : 0;
}

std::string Animator::GetLayerName(int layerIndex) const {
    if (layerIndex < 0 || layerIndex >= layerCount()) return {};
    return controller->layers[layerIndex].name;
}

int Animator::GetLayerIndex(std::string_view layerName) const {
    for (int i = 0; i < layerCount(); ++i)
        if (controller->layers[i].name == layerName) return i;
    return -1;
}

float Animator::GetLayerWeight(int layerIndex) {
    // The result can be ignored: an invalid or missing controller leaves layers_ empty, and the
    // range check below handles that.
    Ready();
    if (layerIndex < 0 || layerIndex >= static_cast<int>(layers_.size())) return 0;
    return layers_[layerIndex].weight;
}

void Animator::SetLayerWeight(int layerIndex, float weight) {
    Ready();
    if (layerIndex < 0 || layerIndex >= static_cast<int>(layers_.size())) {
        LogOnce("layer:" + std::to_string(layerIndex), "no layer " + std::to_string(layerIndex) +
                                                           " (it has " + std::to_string(layers_.size()) +
                                                           "); the weight is ignored");
        return;
    }
    // clamp would pass NaN through, so it is turned into 0 first.
    layers_[layerIndex].weight = std::isnan(weight) ? 0.0f : std::clamp(weight, 0.0f, 1.0f);
}

// ------------------------------------------------------------------------------------------ states

void Animator::Enter(int layer, int state, float normalizedTime, float fade) {
    LayerState& l = layers_[layer];
    // The old state and its time must be saved before they are overwritten below. A layer holds
    // two states at most, so entering during a fade drops the older one at once. Without a fade,
    // or without a current state, the change is a hard cut.
    if (fade > 0 && l.state >= 0) {
        l.previous = l.state;
        l.previousTime = l.time;
        l.fadeDuration = fade;
        l.fadeElapsed = 0;
    } else {
        l.previous = -1;
    }
    l.state = state;
    l.time = normalizedTime;
}

void Animator::FindAndPlay(int stateHash, std::string_view shownName, int layer, float normalizedTime,
                           float fade) {
    if (!Ready()) {
        if (!controller)
            LogOnce("no-controller", "no controller is set; parameter changes and Play are ignored");
        return;
    }
    auto shown = [&] {
        return shownName.empty() ? "with id " + std::to_string(stateHash) : Quote(shownName);
    };
    if (layer >= static_cast<int>(layers_.size())) {
        LogOnce("layer:" + std::to_string(layer),
                "no layer " + std::to_string(layer) + " to play state " + shown());
        return;
    }
    int state = -1;
    int target = layer;
    // A negative layer searches all layers and takes the first that has the state; otherwise just
    // the given layer is tried.
    for (int l = layer < 0 ? 0 : layer; l < static_cast<int>(layers_.size()) && state < 0; ++l) {
        state = built_->layers[l].FindState(stateHash);
        target = l;
        if (layer >= 0) break;
    }
    if (state < 0) {
        LogOnce("state:" + std::to_string(stateHash),
                "no state " + shown() + (layer >= 0 ? " in layer " + Quote(built_->layers[layer].name) : "") +
                    " in controller " + built_->ToString() + "; ignored");
        return;
    }
    Enter(target, state, normalizedTime, fade);
    // Makes the next Advance leave the time alone, so the requested start time is what the next
    // frame shows.
    layers_[target].entered = true;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    FindAndPlay(StringToHash(stateName), stateName, layer, normalizedTime, 0);
}

void Animator::Play(int stateNameHash, int layer, float normalizedTime) {
    FindAndPlay(stateNameHash, {}, layer, normalizedTime, 0);
}

void Animator::CrossFade(std::string_view stateName, float duration, int layer, float normalizedTime) {
    // A negative or NaN duration becomes 0, which Enter treats as a hard cut.
    FindAndPlay(StringToHash(stateName), stateName, layer, normalizedTime, std::max(0.0f, duration));
}

float Animator::StateLength(const AnimatorState& state) const {
    float length = 0;
    if (state.clip) {
        length = state.clip->length;
    } else if (!state.blend.motions.empty()) {
        const auto& p = built_->parameters[state.blend.parameterIndex];
        const auto& v = values_[state.blend.parameterIndex];
        MotionPair m = BlendWeights(state.blend, p.type == Type::Int ? static_cast<float>(v.i) : v.f);
        // Blended lengths follow the weights: clips of 1 s and 2 s at 0.75 and 0.25 give 1.25 s. A
        // change of the blend parameter thus changes the playing speed but not the normalised
        // position.
        if (m.a >= 0) length += m.wa * state.blend.motions[m.a].clip->length;
        if (m.b >= 0) length += m.wb * state.blend.motions[m.b].clip->length;
    }
    // A pose (or an empty state) counts as one second, so exit times still mean something.
    return length > 0 ? length : 1.0f;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layerIndex) {
    AnimatorStateInfo info;
    if (!Ready() || layerIndex < 0 || layerIndex >= static_cast<int>(layers_.size())) return info;
    const LayerState& l = layers_[layerIndex];
    if (l.state < 0) return info;
    const AnimatorState& s = built_->layers[layerIndex].states[l.state];
    info.name = s.name;
    info.shortNameHash = s.nameHash;
    // Not wrapped: 2.25 means a quarter into the third pass.
    info.normalizedTime = l.time;
    info.length = StateLength(s);
    // A blend reports the loop setting of its first motion.
    info.loop = s.clip ? s.clip->loop : (!s.blend.motions.empty() && s.blend.motions.front().clip->loop);
    return info;
}

bool Animator::IsInTransition(int layerIndex) {
    if (!Ready() || layerIndex < 0 || layerIndex >= static_cast<int>(layers_.size())) return false;
    return layers_[layerIndex].previous >= 0;
}

// ------------------------------------------------------------------------------------------ frame

void Animator::Advance(int layer, float dt) {
    LayerState& l = layers_[layer];
    if (l.state < 0) return;
    if (l.entered) {
        l.entered = false;
        return;
    }
    const auto& states = built_->layers[layer].states;
    const AnimatorState& current = states[l.state];
    // Time counts in state lengths: 0.1 s at speed 2 in a 4 s state adds 0.05. The state fading
    // out moves on in the same way at its own speed.
    l.time += dt * current.speed / StateLength(current);
    if (l.previous >= 0) {
        const AnimatorState& previous = states[l.previous];
        l.previousTime += dt * previous.speed / StateLength(previous);
        l.fadeElapsed += dt;
        // Ending the fade here lets TryTransitions start the next transition in the same frame.
        if (l.fadeElapsed >= l.fadeDuration) l.previous = -1;
    }
}

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    // All conditions must hold, so a transition without conditions passes.
    for (const auto& c : t.conditions) {
        const auto& p = built_->parameters[c.parameterIndex];
        const auto& v = values_[c.parameterIndex];
        switch (p.type) {
            case Type::Trigger:
                if (!v.b) return false;
                break;
            case Type::Bool:
                // Mode If wants true; any other mode on a Bool wants false.
                if (v.b != (c.mode == Mode::If)) return false;
                break;
            case Type::Int:
                if (!Compare(static_cast<float>(v.i), c.mode, c.threshold)) return false;
                break;
            case Type::Float:
                if (!Compare(v.f, c.mode, c.threshold)) return false;
                break;
        }
    }
    return true;
}

void Animator::TryTransitions(int layer) {
    LayerState& l = layers_[layer];
    // A running fade has to finish before another transition can start; Play and CrossFade are not
    // held back by this.
    if (l.state < 0 || l.previous >= 0) return;
    const auto& transitions = built_->layers[layer].transitions;
    // Transitions from any state go first, then those of the current state, each in list order.
    // The first match wins and ends the search, so a layer makes one transition per frame at most.
    for (bool anyState : {true, false}) {
        for (const AnimatorTransition& t : transitions) {
            if (t.fromAnyState() != anyState || (!anyState && t.fromIndex != l.state)) continue;
            // Without this test, an any-state transition whose conditions keep holding would
            // restart its own target over and over.
            if (anyState && t.toIndex == l.state && !t.canTransitionToSelf) continue;
            // The time is not wrapped, so an exit time of 0.9 in a looping state is met from 0.9
            // onwards, in later passes too.
            if (t.hasExitTime() && l.time < t.exitTime) continue;
            if (!ConditionsHold(t)) continue;
            // Triggers are used up only when the transition really fires. Layers share the values
            // and run in order, so a lower layer can take a trigger before a higher one sees it.
            for (const auto& c : t.conditions)
                if (built_->parameters[c.parameterIndex].type == Type::Trigger)
                    values_[c.parameterIndex].b = false;
            Enter(layer, t.toIndex, t.offset, t.duration);
            // This frame's Advance has already run, so the new state shows its offset now and
            // needs no extra frame of waiting as after Play.
            l.entered = false;
            return;
        }
    }
}

void Animator::SampleState(const AnimatorState& state, float normalizedTime, float weight) {
    if (state.clip) {
        binder_.Sample(state.clip, normalizedTime, weight);
        return;
    }
    if (state.blend.motions.empty()) return;
    const auto& p = built_->parameters[state.blend.parameterIndex];
    const auto& v = values_[state.blend.parameterIndex];
    MotionPair m = BlendWeights(state.blend, p.type == Type::Int ? static_cast<float>(v.i) : v.f);
    // Both motions get the same normalised time, which keeps clips of different lengths in step,
    // such as two walk cycles. Their weights share out the state's weight.
    if (m.a >= 0) binder_.Sample(state.blend.motions[m.a].clip, normalizedTime, weight * m.wa);
    if (m.b >= 0) binder_.Sample(state.blend.motions[m.b].clip, normalizedTime, weight * m.wb);
}

void Animator::Evaluate(float deltaTime) {
    if (!Ready() || !gameObject()) return;
    // Binding waits until the first evaluation and covers the clips of all states at once, so a
    // later transition needs no new binding.
    if (!bound_) {
        binder_.Reset(gameObject(), "Animator on " + Quote(gameObject()->Path()));
        for (const auto& layer : built_->layers)
            for (const auto& state : layer.states) {
                binder_.Bind(state.clip);
                for (const auto& m : state.blend.motions) binder_.Bind(m.clip);
            }
        bound_ = true;
    }
    float dt = deltaTime * speed;
    // States and transitions advance before the culling test, so an unseen animator still uses its
    // triggers and is at the right point when it is seen again.
    for (int l = 0; l < static_cast<int>(layers_.size()); ++l) {
        Advance(l, dt);
        TryTransitions(l);
    }
    // Unseen (see cullingMode), the transforms keep the pose they have: their curves are not
    // sampled, and an animator that animates nothing else is done once its states have moved on.
    const bool transforms = !Culled();
    if (!transforms && binder_.OnlyTransforms()) return;
    binder_.BeginFrame(transforms);
    for (int l = 0; l < static_cast<int>(layers_.size()); ++l) {
        const LayerState& s = layers_[l];
        binder_.BeginLayer();
        const auto& states = built_->layers[l].states;
        // A previous state exists only with a fade duration above 0, as Enter ensures, so the
        // division is valid. At 0.1 s of a 0.4 s fade the new state weighs 0.25 and the old one
        // 0.75.
        float fade = s.previous >= 0 ? std::clamp(s.fadeElapsed / s.fadeDuration, 0.0f, 1.0f) : 1.0f;
        if (s.state >= 0) SampleState(states[s.state], s.time, fade);
        if (s.previous >= 0) SampleState(states[s.previous], s.previousTime, 1 - fade);
        binder_.EndLayer(s.weight);
    }
    // Written once, after all layers have been gathered, with transforms left out while culled.
    binder_.Write(true, transforms);
}

}  // namespace Engine

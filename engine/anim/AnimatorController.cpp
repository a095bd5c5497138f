/*
 * Turns the names in an AnimatorController into ids and list indices, rejects data that does not
 * fit together, and reads and writes parameters and conditions as JSON. The codecs judge one value
 * at a time. Resolve then checks what needs the whole controller, such as whether a condition
 * suits the type of its parameter. It reports the first problem it meets, which OnLoaded throws as
 * a ContentError. The stored indices are positions in the lists, so Resolve must run again after
 * parameters or states are renamed, added, removed or reordered.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/anim/Animator.h"
#include "engine/reflect/Content.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

const char* ParameterTypeName(AnimatorControllerParameterType type) {
    switch (type) {
        case AnimatorControllerParameterType::Float:
            return "Float";
        case AnimatorControllerParameterType::Int:
            return "Int";
        case AnimatorControllerParameterType::Bool:
            return "Bool";
        case AnimatorControllerParameterType::Trigger:
            return "Trigger";
    }
    // Reached only with a value outside the four enumerators, for example one cast from an
    // integer.
    return "?";
}

namespace {

using Type = AnimatorControllerParameterType;
using Mode = AnimatorConditionMode;

std::string Quote(const std::string& s) {
    return "\"" + s + "\"";
}

// Builds one step of an error path: At("layers", 2) gives "layers[2]".
std::string At(const char* list, std::size_t i) {
    return std::string(list) + "[" + std::to_string(i) + "]";
}

}  // namespace

// The match is exact, including case. Resolve turns the default state and the ends of transitions
// into indices through this overload.
int AnimatorControllerLayer::FindState(std::string_view stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

// Compares the ids stored by Resolve, so it is of use only after Resolve has run. The first match
// in list order wins.
int AnimatorControllerLayer::FindState(int nameHash) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].nameHash == nameHash) return static_cast<int>(i);
    return -1;
}

// After a successful Resolve at most one parameter can match, because equal ids are rejected
// there.
int AnimatorController::FindParameter(int nameHash) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].nameHash == nameHash) return static_cast<int>(i);
    return -1;
}

// Returns nullopt on success, otherwise the first problem with its path, such as
// "layers[0].transitions[2].to". Ids and indices are written in place along the way, so after a
// failure some are fresh and the rest are not: the controller must not be played then. Parameters
// come first because blends and conditions look them up by name and depend on their types.
std::optional<AnimatorController::Problem> AnimatorController::Resolve() {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        auto& p = parameters[i];
        std::string at = At("parameters", i);
        if (p.name.empty()) return Problem{at + ".name", "a parameter needs a name"};
        p.nameHash = Animator::StringToHash(p.name);
        // Looking only at earlier entries tests each pair once, and their hashes are already
        // computed in this run. The name test comes first because equal names also have equal
        // hashes, and "a second parameter" is the clearer message.
        for (std::size_t j = 0; j < i; ++j) {
            if (parameters[j].name == p.name)
                return Problem{at + ".name", "a second parameter named " + Quote(p.name)};
            // Two different names can share a 32-bit hash. A caller that passes only the id could
            // not say which one it means, so the pair is refused at load.
            if (parameters[j].nameHash == p.nameHash)
                return Problem{at + ".name", "parameters " + Quote(parameters[j].name) + " and " +
                                                 Quote(p.name) + " have the same id " +
                                                 std::to_string(p.nameHash)};
        }
    }
    auto findParameter = [&](const std::string& name) {
        for (std::size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i].name == name) return static_cast<int>(i);
        return -1;
    };

    for (std::size_t l = 0; l < layers.size(); ++l) {
        auto& layer = layers[l];
        std::string at = At("layers", l);
        if (layer.name.empty()) return Problem{at + ".name", "a layer needs a name"};
        // Written as a negated range so that NaN, for which both comparisons are false, is
        // rejected too. The other negated comparisons below work the same way.
        if (!(layer.weight >= 0 && layer.weight <= 1))
            return Problem{at + ".weight", "expected a weight from 0 to 1"};

        for (std::size_t s = 0; s < layer.states.size(); ++s) {
            auto& state = layer.states[s];
            std::string sat = at + "." + At("states", s);
            if (state.name.empty()) return Problem{sat + ".name", "a state needs a name"};
            // A transition's "from" with this text is read as any state, so a state of that name
            // could not be told apart from it.
            if (state.name == AnimatorTransition::kAnyState)
                return Problem{sat + ".name",
                               Quote(state.name) + " is reserved for transitions from any state"};
            // Names need to be unique only within the layer; two layers may each have a state of
            // the same name.
            for (std::size_t o = 0; o < s; ++o)
                if (layer.states[o].name == state.name)
                    return Problem{sat + ".name",
                                   "a second state named " + Quote(state.name) + " in this layer"};
            state.nameHash = Animator::StringToHash(state.name);
            // The remaining checks concern blends. A state with neither a clip nor a blend passes.
            if (state.blend.empty()) continue;
            if (state.clip) return Problem{sat, "a state has a \"clip\" or a \"blend\", not both"};
            auto& blend = state.blend;
            blend.parameterIndex = findParameter(blend.parameter);
            if (blend.parameterIndex < 0)
                return Problem{sat + ".blend.parameter", "no parameter named " + Quote(blend.parameter)};
            Type type = parameters[blend.parameterIndex].type;
            if (type != Type::Float && type != Type::Int)
                return Problem{sat + ".blend.parameter", "a blend needs a Float or Int parameter; " +
                                                             Quote(blend.parameter) + " is a " +
                                                             ParameterTypeName(type)};
            if (blend.motions.empty())
                return Problem{sat + ".blend.motions", "a blend needs at least one motion"};
            for (std::size_t m = 0; m < blend.motions.size(); ++m) {
                std::string mat = sat + ".blend." + At("motions", m);
                if (!blend.motions[m].clip) return Problem{mat + ".clip", "a motion needs a clip"};
                // Strictly increasing: 0, 0.5, 1 passes, while 0, 0.5, 0.5 fails at the third
                // motion.
                if (m > 0 && !(blend.motions[m].threshold > blend.motions[m - 1].threshold))
                    return Problem{mat + ".threshold", "thresholds must increase from motion to motion"};
            }
        }

        // Without a named default the first state is taken, and a layer without states gets -1. A
        // name that is given must exist, even when the layer has no states.
        if (layer.defaultState.empty()) {
            layer.defaultStateIndex = layer.states.empty() ? -1 : 0;
        } else {
            layer.defaultStateIndex = layer.FindState(layer.defaultState);
            if (layer.defaultStateIndex < 0)
                return Problem{at + ".defaultState",
                               "no state named " + Quote(layer.defaultState) + " in this layer"};
        }

        for (std::size_t t = 0; t < layer.transitions.size(); ++t) {
            auto& tr = layer.transitions[t];
            std::string tat = at + "." + At("transitions", t);
            if (tr.from == AnimatorTransition::kAnyState) {
                // Here -1 means any state and is valid, unlike toIndex and parameterIndex, where a
                // negative index is an error.
                tr.fromIndex = -1;
            } else {
                tr.fromIndex = layer.FindState(tr.from);
                if (tr.fromIndex < 0)
                    return Problem{tat + ".from",
                                   "no state named " + Quote(tr.from) + " in this layer (or \"Any State\")"};
            }
            tr.toIndex = layer.FindState(tr.to);
            if (tr.toIndex < 0)
                return Problem{tat + ".to", "no state named " + Quote(tr.to) + " in this layer"};
            // Zero is allowed, and there is no upper limit. The same goes for the offset, so 1.5
            // is accepted.
            if (!(tr.duration >= 0)) return Problem{tat + ".duration", "expected 0 or more seconds"};
            if (!(tr.offset >= 0)) return Problem{tat + ".offset", "expected a normalised time of 0 or more"};
            for (std::size_t c = 0; c < tr.conditions.size(); ++c) {
                auto& cond = tr.conditions[c];
                std::string cat = tat + "." + At("conditions", c);
                cond.parameterIndex = findParameter(cond.parameter);
                if (cond.parameterIndex < 0)
                    return Problem{cat + ".parameter", "no parameter named " + Quote(cond.parameter)};
                Type type = parameters[cond.parameterIndex].type;
                // Both {"parameter": "shop"} and {"parameter": "shop", "equals": true} have mode
                // If; comparesBool tells them apart. A trigger accepts only the first form, a bool
                // accepts both.
                bool plain = cond.mode == Mode::If && !cond.comparesBool;
                bool boolMode = cond.mode == Mode::If || cond.mode == Mode::IfNot;
                switch (type) {
                    case Type::Trigger:
                        if (!plain)
                            return Problem{cat, "trigger " + Quote(cond.parameter) +
                                                    " takes no comparison: write {\"parameter\": name}"};
                        break;
                    case Type::Bool:
                        // A number does not stand in for a bool: "equals": 1 is read as mode
                        // Equals and is refused here.
                        if (!boolMode)
                            return Problem{cat, "bool " + Quote(cond.parameter) +
                                                    " is compared with \"equals\": true or false"};
                        break;
                    case Type::Int:
                    case Type::Float:
                        if (boolMode)
                            return Problem{cat,
                                           std::string(type == Type::Int ? "int " : "float ") +
                                               Quote(cond.parameter) +
                                               " needs \"equals\", \"notEquals\", \"greater\" or \"less\" "
                                               "with a number"};
                        break;
                }
            }
        }
    }
    return std::nullopt;
}

void AnimatorController::OnLoaded() {
    if (auto p = Resolve()) {
        // When no file is found for the asset, the error names the asset path instead. The field
        // reads like "AnimatorController.layers[0].name".
        std::string file = Content::Resolve(assetPath + ".json");
        throw ContentError(file.empty() ? assetPath : file, "", "AnimatorController." + p->field, p->problem);
    }
}

// ------------------------------------------------------------------------------------------ codecs

void Codec<AnimatorControllerParameter>::Read(const Json& v, AnimatorControllerParameter& out,
                                              ReadContext& ctx) {
    // The code after each ctx.Fail relies on it not returning: the lines below use v as an object
    // whose required keys exist.
    if (!v.is_object())
        ctx.Fail(std::string("expected a parameter {\"name\", \"type\"}, found ") + JsonKind(v));
    // Starts from the defaults, so that keys absent from the JSON do not keep values from an
    // earlier use of out.
    out = AnimatorControllerParameter{};
    // Unknown keys fail instead of being skipped, so a misspelt "default" is noticed. The field is
    // entered before failing so that the error points at that key.
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it.key() != "name" && it.key() != "type" && it.key() != "default") {
            auto field = ctx.EnterField(it.key());
            ctx.Fail("unknown parameter field (expected name, type, default)");
        }
    if (!v.contains("name") || !v.contains("type")) ctx.Fail("a parameter needs a \"name\" and a \"type\"");
    {
        auto field = ctx.EnterField("name");
        Codec<std::string>::Read(v.at("name"), out.name, ctx);
    }
    {
        auto field = ctx.EnterField("type");
        const Json& t = v.at("type");
        // A type that is not a string matches no branch and ends in the Fail below, which then
        // names its JSON kind instead of quoting it.
        std::string type = t.is_string() ? t.get<std::string>() : "";
        if (type == "Float")
            out.type = Type::Float;
        else if (type == "Int")
            out.type = Type::Int;
        else if (type == "Bool")
            out.type = Type::Bool;
        else if (type == "Trigger")
            out.type = Type::Trigger;
        else
            ctx.Fail("expected \"Float\", \"Int\", \"Bool\" or \"Trigger\", found " +
                     (t.is_string() ? Quote(type) : std::string(JsonKind(t))));
    }
    // Read last because out.type decides which default field is filled; the order of keys in the
    // JSON does not matter.
    if (!v.contains("default")) return;
    auto field = ctx.EnterField("default");
    const Json& d = v.at("default");
    switch (out.type) {
        case Type::Float:
            Codec<float>::Read(d, out.defaultFloat, ctx);
            break;
        case Type::Int:
            Codec<int>::Read(d, out.defaultInt, ctx);
            break;
        case Type::Bool:
            Codec<bool>::Read(d, out.defaultBool, ctx);
            break;
        case Type::Trigger:
            ctx.Fail("a trigger has no default (it starts unset)");
    }
}

// The default is written even when it equals the initial value. A trigger gets none, since Read
// refuses one.
void Codec<AnimatorControllerParameter>::Write(const AnimatorControllerParameter& p, Json& out) {
    out = Json{{"name", p.name}, {"type", ParameterTypeName(p.type)}};
    switch (p.type) {
        case Type::Float:
            out["default"] = p.defaultFloat;
            break;
        case Type::Int:
            out["default"] = p.defaultInt;
            break;
        case Type::Bool:
            out["default"] = p.defaultBool;
            break;
        case Type::Trigger:
            break;
    }
}

void Codec<AnimatorCondition>::Read(const Json& v, AnimatorCondition& out, ReadContext& ctx) {
    if (!v.is_object())
        ctx.Fail(std::string("expected a condition {\"parameter\": name, ...}, found ") + JsonKind(v));
    out = AnimatorCondition{};
    int comparisons = 0;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        auto field = ctx.EnterField(key);
        const Json& value = it.value();
        if (key == "parameter") {
            Codec<std::string>::Read(value, out.parameter, ctx);
            continue;
        }
        bool equals = key == "equals", notEquals = key == "notEquals";
        if (!equals && !notEquals && key != "greater" && key != "less")
            ctx.Fail("unknown condition field (expected parameter, equals, notEquals, greater, less)");
        // {"greater": 1, "less": 5} fails at its second comparison; a range takes two conditions
        // in the transition's list.
        if (++comparisons > 1) ctx.Fail("a condition has at most one comparison");
        if (value.is_boolean() && (equals || notEquals)) {
            out.comparesBool = true;
            // "equals": true and "notEquals": false give If; "equals": false and "notEquals": true
            // give IfNot.
            out.mode = value.get<bool>() == equals ? Mode::If : Mode::IfNot;
        } else if (value.is_number()) {
            out.threshold = value.get<float>();
            out.mode = equals             ? Mode::Equals
                       : notEquals        ? Mode::NotEqual
                       : key == "greater" ? Mode::Greater
                                          : Mode::Less;
        } else {
            ctx.Fail(
                std::string(equals || notEquals ? "expected a number, true or false" : "expected a number") +
                ", found " + JsonKind(value));
        }
    }
    // Checked after the loop, when no field is entered any more, so the error concerns the
    // condition as a whole.
    if (!v.contains("parameter")) ctx.Fail("a condition needs a \"parameter\"");
}

void Codec<AnimatorCondition>::Write(const AnimatorCondition& c, Json& out) {
    out = Json{{"parameter", c.parameter}};
    switch (c.mode) {
        case Mode::If:
            // Writing "equals" only when it was read keeps the short form short, which matters for
            // triggers: Resolve refuses them with a comparison.
            if (c.comparesBool) out["equals"] = true;
            break;
        case Mode::IfNot:
            // A condition read from "notEquals": true comes back as "equals": false, which means
            // the same.
            out["equals"] = false;
            break;
        case Mode::Greater:
            out["greater"] = c.threshold;
            break;
        case Mode::Less:
            out["less"] = c.threshold;
            break;
        case Mode::Equals:
            // Shares its key with the bool form; Read tells them apart by whether the JSON value
            // is a number or a boolean.
            out["equals"] = c.threshold;
            break;
        case Mode::NotEqual:
            out["notEquals"] = c.threshold;
            break;
    }
}

}  // namespace Engine

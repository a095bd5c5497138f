// AnimationCurve: a keyframed float curve, for authored settings that vary over time (a level's
// difficulty over its seconds, an easing) and for the channels of animation clips.
//
// Between two keys the value follows a cubic Hermite segment through both values, with the first
// key's outTangent and the second key's inTangent as slopes (value per second). Before the first
// key the curve holds the first value, after the last key the last value. A curve without keys is 0.
//
// Content forms of a field of type AnimationCurve:
//   {"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 1}, ...]}
//   {"keys": [[0, 0], [1, 2, 0.5, 0.5], ...], "tangents": "smooth" | "linear" | "flat"}
//   [[0, 0], [1, 2], ...]                                  (the same, with "smooth" tangents)
// A key is {"time", "value", "inTangent"?, "outTangent"?}, [time, value] or
// [time, value, inTangent, outTangent]; keys are listed in ascending time. Tangents left out are
// computed from the neighbouring keys by the curve's "tangents" mode (see TangentMode).
// Curves are written back in the first form, with every tangent explicit.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/reflect/Fields.h"

namespace Engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at this key
    float outTangent = 0;  // slope leaving this key
    bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
  public:
    // How tangents are computed automatically.
    enum class TangentMode {
        // Catmull-Rom slopes (through the neighbours), limited so that the curve never overshoots
        // between two keys: monotone keys give a monotone curve, a key that is a local peak or a
        // plateau gets a flat tangent. The first and last keys take the slope to their neighbour,
        // so a curve of two keys is a straight line.
        Smooth,
        Linear,  // straight segments: each tangent is the slope to the neighbour on its side
        Flat,    // every tangent 0 (ease in and out at every key)
    };

    AnimationCurve() = default;
    // Keys in any order; they are sorted by time (stable for equal times).
    explicit AnimationCurve(std::vector<Keyframe> keys);
    // Keys from (time, value) points with tangents computed by `mode`.
    static AnimationCurve FromPoints(const std::vector<Vector2>& points,
                                     TangentMode mode = TangentMode::Smooth);
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);

    float Evaluate(float time) const;

    const std::vector<Keyframe>& keys() const { return keys_; }
    void SetKeys(std::vector<Keyframe> keys);
    // Inserts a key after any keys at the same time; returns its index.
    std::size_t AddKey(const Keyframe& key);
    void RemoveKey(std::size_t index);  // ignores an index past the end
    std::size_t length() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    // Time of the first and of the last key; 0 for a curve without keys.
    float FirstKeyTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
    float LastKeyTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

    // Recomputes the tangents of every key (or of key `index` only) by `mode`.
    void ApplyTangents(TangentMode mode);
    void ApplyTangents(std::size_t index, TangentMode mode);
    // The automatic (in, out) tangents of key `index` by `mode`, from its neighbours.
    Vector2 AutoTangents(std::size_t index, TangentMode mode) const;

    bool operator==(const AnimationCurve&) const = default;

  private:
    std::vector<Keyframe> keys_;
};

template <>
struct Codec<AnimationCurve> {
    static void Read(const Json& v, AnimationCurve& out, ReadContext& ctx);
    static void Write(const AnimationCurve& curve, Json& out);
    static void Copy(AnimationCurve& dst, const AnimationCurve& src, const Remap&) { dst = src; }
    // Reads a key list (the "keys" member, or a short-form array) with `mode` for missing tangents.
    static void ReadKeys(const Json& keys, AnimationCurve::TangentMode mode, AnimationCurve& out,
                         ReadContext& ctx);
};

}  // namespace Engine

/*
 * Stores keys sorted by time and evaluates them as cubic segments whose slopes come from the keys'
 * tangents. The constructor and SetKeys sort, AddKey inserts in place, and both Evaluate and
 * AutoTangents depend on that order. Tangents are stored rather than derived on evaluation, so
 * changing keys leaves them as they are until ApplyTangents runs. The codec reads keys in two
 * passes, first the values and then the tangents left out, which AutoTangents supplies.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Engine {

namespace {

float Secant(const Keyframe& a, const Keyframe& b) {
    float dt = b.time - a.time;
    // Two keys at the same time have no finite slope, so they count as flat instead of dividing by
    // zero. From (0, 0) to (0.5, 1) the slope is 2 per second.
    return dt > 0 ? (b.value - a.value) / dt : 0.0f;
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    SetKeys(std::move(keys));
}

AnimationCurve AnimationCurve::FromPoints(const std::vector<Vector2>& points, TangentMode mode) {
    std::vector<Keyframe> keys;
    keys.reserve(points.size());
    for (const Vector2& p : points) keys.push_back({p.x, p.y, 0, 0});
    // The constructor sorts the points before the tangents are computed, so neighbours are
    // neighbours in time whatever order the points came in.
    AnimationCurve curve(std::move(keys));
    curve.ApplyTangents(mode);
    return curve;
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    return FromPoints({{timeStart, valueStart}, {timeEnd, valueEnd}}, TangentMode::Linear);
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    return FromPoints({{timeStart, value}, {timeEnd, value}}, TangentMode::Flat);
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    // Stability matters for equal times: two keys at one time form a step, and swapping them would
    // reverse it.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    keys_ = std::move(keys);
}

std::size_t AnimationCurve::AddKey(const Keyframe& key) {
    // With keys at 0, 1, 1 and 2, a new key at 1 gets index 3. The neighbours keep their tangents,
    // so automatic ones need ApplyTangents afterwards.
    auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    auto index = at - keys_.begin();  // before the insertion, which may move the keys
    keys_.insert(at, key);
    return static_cast<std::size_t>(index);
}

void AnimationCurve::RemoveKey(std::size_t index) {
    if (index < keys_.size()) keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0;
    const Keyframe& first = keys_.front();
    const Keyframe& last = keys_.back();
    // NaN has to be caught here, because all its comparisons are false and the search below would
    // run off the end of the keys. These two tests also cover a curve with a single key.
    if (std::isnan(time) || time <= first.time) return first.value;
    if (time >= last.time) return last.value;
    // first.time < time < last.time, so the segment [k0, k1) exists and k1.time > k0.time.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    // The upper bound lies past all keys at this time, so on a step the later key wins: with (0,
    // 0), (1, 0), (1, 5) and (2, 5), time 1 gives 5.
    const Keyframe& k1 = *next;
    const Keyframe& k0 = *(next - 1);
    float dt = k1.time - k0.time;
    float s = (time - k0.time) / dt;
    float s2 = s * s;
    float s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2;
    float h11 = s3 - s2;
    // The tangents are slopes per second while s runs from 0 to 1 over the segment, hence the
    // factor dt. Between (0, 0) and (2, 4) with flat tangents, time 0.5 has s = 0.25 and h01 =
    // 0.15625, so the value is 0.625, where a straight line would give 1.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

// Returns the incoming slope in x and the outgoing one in y. It reads only times and values, not
// the stored tangents, which lets ReadKeys call it on keys whose tangents are still incomplete.
Vector2 AnimationCurve::AutoTangents(std::size_t i, TangentMode mode) const {
    std::size_t n = keys_.size();
    if (n < 2 || i >= n || mode == TangentMode::Flat) return {0, 0};
    if (mode == TangentMode::Linear) {
        // An end key lacks a neighbour on one side and uses its one segment for both slopes. For
        // (0, 0), (1, 1) and (3, 2) the middle key gets 1 in and 0.5 out.
        float in = i > 0 ? Secant(keys_[i - 1], keys_[i]) : Secant(keys_[0], keys_[1]);
        float out = i + 1 < n ? Secant(keys_[i], keys_[i + 1]) : Secant(keys_[n - 2], keys_[n - 1]);
        return {in, out};
    }
    if (i == 0) {
        float s = Secant(keys_[0], keys_[1]);
        return {s, s};
    }
    if (i == n - 1) {
        float s = Secant(keys_[n - 2], keys_[n - 1]);
        return {s, s};
    }
    // Steffen's limiter: the slope of the parabola through the three keys, at most twice either
    // neighbouring secant, and flat at a peak or a plateau. It keeps every segment monotone.
    const Keyframe& a = keys_[i - 1];
    const Keyframe& k = keys_[i];
    const Keyframe& b = keys_[i + 1];
    float h0 = k.time - a.time, h1 = b.time - k.time;
    float d0 = Secant(a, k), d1 = Secant(k, b);
    // Opposite signs mean a peak or a dip, and a zero secant a plateau. Keys at equal times end
    // here too, before the division below.
    if (h0 <= 0 || h1 <= 0 || d0 * d1 <= 0) return {0, 0};
    // The shorter side weighs more. For (0, 0), (1, 10) and (2, 11) the secants are 10 and 1 and
    // the parabola's slope is 5.5, which the limit of twice the smaller secant cuts to 2.
    float parabola = (d0 * h1 + d1 * h0) / (h0 + h1);
    float m = std::min({std::abs(parabola), 2 * std::abs(d0), 2 * std::abs(d1)});
    // Both secants have the same sign at this point, so the first one decides the direction.
    m = d0 > 0 ? m : -m;
    return {m, m};
}

void AnimationCurve::ApplyTangents(std::size_t index, TangentMode mode) {
    if (index >= keys_.size()) return;
    // Overwrites both tangents, including any that were set by hand.
    Vector2 t = AutoTangents(index, mode);
    keys_[index].inTangent = t.x;
    keys_[index].outTangent = t.y;
}

void AnimationCurve::ApplyTangents(TangentMode mode) {
    // Automatic tangents depend only on times and values, so the order of updates does not matter.
    for (std::size_t i = 0; i < keys_.size(); ++i) ApplyTangents(i, mode);
}

// ------------------------------------------------------------------------------------------ codec

namespace {

float ReadNumber(const Json& v, const char* what, ReadContext& ctx) {
    if (!v.is_number()) ctx.Fail(std::string("expected a number for the ") + what + ", found " + JsonKind(v));
    return v.get<float>();
}

AnimationCurve::TangentMode ReadTangentMode(const Json& v, ReadContext& ctx) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (s == "smooth") return AnimationCurve::TangentMode::Smooth;
        if (s == "linear") return AnimationCurve::TangentMode::Linear;
        if (s == "flat") return AnimationCurve::TangentMode::Flat;
    }
    // Reached for an unknown word and for a value that is no string; the message shows the word or
    // the kind. No return follows, so Fail must not come back.
    ctx.Fail(std::string("expected \"smooth\", \"linear\" or \"flat\", found ") +
             (v.is_string() ? "\"" + v.get<std::string>() + "\"" : JsonKind(v)));
}

}  // namespace

void Codec<AnimationCurve>::ReadKeys(const Json& v, AnimationCurve::TangentMode mode, AnimationCurve& out,
                                     ReadContext& ctx) {
    if (!v.is_array()) ctx.Fail(std::string("expected an array of keys, found ") + JsonKind(v));
    std::vector<Keyframe> keys(v.size());
    // Records which tangents were given, because 0 is a valid slope and cannot stand for
    // "missing".
    std::vector<bool> hasIn(v.size(), false), hasOut(v.size(), false);
    for (std::size_t i = 0; i < v.size(); ++i) {
        auto scope = ctx.EnterIndex(i);
        const Json& k = v[i];
        Keyframe& key = keys[i];
        if (k.is_array()) {
            // The array form has both tangents or neither; giving just one takes the object form,
            // where each is tracked separately.
            if (k.size() != 2 && k.size() != 4)
                ctx.Fail("expected a key [time, value] or [time, value, inTangent, outTangent], found " +
                         std::to_string(k.size()) + " numbers");
            key.time = ReadNumber(k[0], "time", ctx);
            key.value = ReadNumber(k[1], "value", ctx);
            if (k.size() == 4) {
                key.inTangent = ReadNumber(k[2], "inTangent", ctx);
                key.outTangent = ReadNumber(k[3], "outTangent", ctx);
                hasIn[i] = hasOut[i] = true;
            }
        } else if (k.is_object()) {
            for (auto it = k.begin(); it != k.end(); ++it) {
                const std::string& name = it.key();
                auto field = ctx.EnterField(name);
                if (name == "time") {
                    key.time = ReadNumber(it.value(), "time", ctx);
                } else if (name == "value") {
                    key.value = ReadNumber(it.value(), "value", ctx);
                } else if (name == "inTangent") {
                    key.inTangent = ReadNumber(it.value(), "inTangent", ctx);
                    hasIn[i] = true;
                } else if (name == "outTangent") {
                    key.outTangent = ReadNumber(it.value(), "outTangent", ctx);
                    hasOut[i] = true;
                } else {
                    ctx.Fail("unknown key field (expected time, value, inTangent, outTangent)");
                }
            }
            if (!k.contains("time") || !k.contains("value"))
                ctx.Fail("a key needs a \"time\" and a \"value\"");
        } else {
            ctx.Fail(std::string("expected a key {\"time\": t, \"value\": v} or [time, value], found ") +
                     JsonKind(k));
        }
        // Equal times pass, as they make a step. Out-of-order keys are refused instead of sorted.
        if (i > 0 && key.time < keys[i - 1].time)
            ctx.Fail("keys must be in ascending time order: time " + std::to_string(key.time) +
                     " follows time " + std::to_string(keys[i - 1].time));
    }
    // Keys are already in order, so the indices of `shape` are those of `keys`.
    const AnimationCurve shape(keys);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Given tangents stay, and just the gaps are filled: [[0, 0], [1, 2]] in smooth mode gets
        // slope 2 on both sides of both keys.
        Vector2 t = shape.AutoTangents(i, mode);
        if (!hasIn[i]) keys[i].inTangent = t.x;
        if (!hasOut[i]) keys[i].outTangent = t.y;
    }
    out.SetKeys(std::move(keys));
}

void Codec<AnimationCurve>::Read(const Json& v, AnimationCurve& out, ReadContext& ctx) {
    if (v.is_array()) {
        ReadKeys(v, AnimationCurve::TangentMode::Smooth, out, ctx);
        return;
    }
    if (!v.is_object())
        ctx.Fail(std::string("expected a curve {\"keys\": [...]} or [[time, value], ...], found ") +
                 JsonKind(v));
    auto mode = AnimationCurve::TangentMode::Smooth;
    for (auto it = v.begin(); it != v.end(); ++it) {
        // Skipped so that the mode is known before the keys are read, wherever "tangents" stands
        // in the object.
        if (it.key() == "keys") continue;
        auto field = ctx.EnterField(it.key());
        if (it.key() != "tangents") ctx.Fail("unknown curve field (expected keys, tangents)");
        mode = ReadTangentMode(it.value(), ctx);
    }
    if (!v.contains("keys")) ctx.Fail("a curve needs \"keys\"");
    auto field = ctx.EnterField("keys");
    ReadKeys(v.at("keys"), mode, out, ctx);
}

void Codec<AnimationCurve>::Write(const AnimationCurve& curve, Json& out) {
    Json keys = Json::array();
    // Writing both tangents means that reading the curve back does not depend on a mode.
    for (const Keyframe& k : curve.keys())
        keys.push_back(Json{
            {"time", k.time}, {"value", k.value}, {"inTangent", k.inTangent}, {"outTangent", k.outTangent}});
    out = Json{{"keys", std::move(keys)}};
}

}  // namespace Engine

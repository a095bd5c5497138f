/*
 * Turns authored JSON into number and colour ranges, and colour ranges back into JSON. Both
 * readers try the single-value form first and leave the two-bound forms to one shared helper,
 * which reports anything else through the ReadContext.
 */
#include "engine/effects/Ranges.h"

namespace Engine {
namespace {

// Bare numbers in an array make one colour, so [1, 0, 0] is red, while ["#FFC54D", "#3DBE8B"]
// fails here and is read as two bounds.
bool IsColourValue(const Json& v) {
    if (v.is_string()) return true;
    if (!v.is_array() || v.empty()) return false;
    for (const Json& c : v)
        if (!c.is_number()) return false;
    return true;
}

// The two bounds of a range written as [min, max] or {"min": .., "max": ..}; anything else fails
// with `expected`.
std::pair<Json, Json> Bounds(const Json& v, ReadContext& ctx, const char* expected) {
    if (v.is_array() && v.size() == 2) return {v[0], v[1]};
    if (v.is_object() && v.contains("min") && v.contains("max") && v.size() == 2) return {v["min"], v["max"]};
    // Control must not come back from Fail, as no pair is returned after it.
    ctx.Fail(std::string("expected ") + expected + ", found " + JsonKind(v));
}

}  // namespace

void Codec<FloatRange>::Read(const Json& v, FloatRange& out, ReadContext& ctx) {
    if (v.is_number()) {
        out = FloatRange(v.get<float>());
        return;
    }
    auto [lo, hi] = Bounds(v, ctx, "a number, [min, max] or {\"min\", \"max\"}");
    if (!lo.is_number() || !hi.is_number()) ctx.Fail("expected the bounds of a range as numbers");
    out = FloatRange(lo.get<float>(), hi.get<float>());
}

void Codec<ColorRange>::Read(const Json& v, ColorRange& out, ReadContext& ctx) {
    if (IsColourValue(v)) {
        Color c;
        Codec<Color>::Read(v, c, ctx);
        out = ColorRange(c);
        return;
    }
    auto [lo, hi] = Bounds(v, ctx, "a colour, [colour, colour] or {\"min\", \"max\"}");
    Codec<Color>::Read(lo, out.min, ctx);
    Codec<Color>::Read(hi, out.max, ctx);
}

void Codec<ColorRange>::Write(const ColorRange& r, Json& out) {
    Json lo, hi;
    Codec<Color>::Write(r.min, lo);
    // Equal bounds collapse to the single form, which reads back as the same constant range.
    if (r.min == r.max) {
        out = lo;
        return;
    }
    Codec<Color>::Write(r.max, hi);
    out = Json::array({lo, hi});
}

}  // namespace Engine

// Value types for authored effect settings that may vary: a float between two bounds, a colour
// between two colours, and a two-colour gradient over a particle's life.
//
// Content forms:
//   FloatRange     2.5 | [1, 3] | {"min": 1, "max": 3}
//   ColorRange     "#FFC54D" | ["#FFC54D", "#3DBE8B"] | {"min": "#FFC54D", "max": "#3DBE8B"}
//                  (a colour is "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)])
//   ColorGradient  {"start": "#FFFFFF", "end": "#FFFFFF00"}
#pragma once

#include "engine/core/Math.h"
#include "engine/reflect/Fields.h"

namespace Engine {

// A value drawn uniformly between `min` and `max` (equal bounds: a constant).
struct FloatRange {
    float min = 0, max = 0;
    FloatRange() = default;
    FloatRange(float constant) : min(constant), max(constant) {}  // NOLINT: a constant reads as a range
    FloatRange(float lo, float hi) : min(lo), max(hi) {}
    // min + (max - min) * t.
    float Lerp(float t) const { return min + (max - min) * t; }
    bool operator==(const FloatRange&) const = default;
};

// A colour drawn between `min` and `max` (component-wise, one shared fraction).
struct ColorRange {
    Color min, max;
    ColorRange() = default;
    ColorRange(const Color& constant) : min(constant), max(constant) {}  // NOLINT
    ColorRange(const Color& a, const Color& b) : min(a), max(b) {}
    Color Lerp(float t) const { return Color::Lerp(min, max, t); }
    bool operator==(const ColorRange&) const = default;
};

// A colour that runs from `start` at the beginning of a particle's life to `end` at its end.
struct ColorGradient {
    Color start, end;
    // `t` is clamped to [0, 1].
    Color Evaluate(float t) const { return Color::Lerp(start, end, t); }
    bool operator==(const ColorGradient&) const = default;
    static void Describe(Fields<ColorGradient>& f) {
        f("start", &ColorGradient::start);
        f("end", &ColorGradient::end);
    }
};

template <>
struct Codec<FloatRange> {
    static void Read(const Json& v, FloatRange& out, ReadContext& ctx);
    static void Write(const FloatRange& r, Json& out) {
        out = r.min == r.max ? Json(r.min) : Json::array({r.min, r.max});
    }
    static void Copy(FloatRange& dst, const FloatRange& src, const Remap&) { dst = src; }
};

template <>
struct Codec<ColorRange> {
    static void Read(const Json& v, ColorRange& out, ReadContext& ctx);
    static void Write(const ColorRange& r, Json& out);
    static void Copy(ColorRange& dst, const ColorRange& src, const Remap&) { dst = src; }
};

}  // namespace Engine

// Lerp: feeds a value running from `from` to `to` over `duration` seconds to an action, once per
// frame, and ends when the time is up. Used for fades, flips and sleep meters.
//
// Each test adds the frame time first, so the first value is the one for the first frame's time,
// not `from`; the last call always receives exactly `to`. Time is the scaled frame time (it
// follows the global time scale, and stands still at scale 0) unless `useUnscaledTime`.
//
// The colour form takes any colour type with float members r, g, b and a that is built from
// those four in that order.
#pragma once

#include <algorithm>
#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

#include "libs/Orv.CustomYields/CustomYield.h"

namespace Orv::CustomYields {

template <class C>
concept RgbaColor = std::copy_constructible<C> && requires(C c, float v) {
    { c.r } -> std::convertible_to<float>;
    { c.g } -> std::convertible_to<float>;
    { c.b } -> std::convertible_to<float>;
    { c.a } -> std::convertible_to<float>;
    C{v, v, v, v};
};

class Lerp : public CustomYield {
  public:
    using Action = std::function<void(float)>;

    // A duration of 0 or less (or not a number) is an argument error:
    // "Duration must be bigger than zero."
    Lerp(float duration, Action action);
    Lerp(float duration, float from, float to, Action action);
    Lerp(float duration, float from, float to, bool useUnscaledTime, Action action);
    // Each of red, green, blue and alpha runs on its own; the last call receives `to` itself.
    template <RgbaColor C>
    Lerp(float duration, C from, C to, std::type_identity_t<std::function<void(C)>> action)
        : Lerp(duration, 0, 1, false, ColorToFloat(from, to, std::move(action))) {}

  protected:
    bool KeepRunning() override;

  private:
    // a * (1 - t) + b * t rather than a + (b - a) * t: the end value is then b exactly.
    static float Mix(float a, float b, float t) { return a * (1 - t) + b * t; }

    template <class C>
    static Action ColorToFloat(C from, C to, std::function<void(C)> action) {
        if (!action) return nullptr;
        return [from, to, action = std::move(action)](float l) {
            float t = std::clamp(l, 0.0f, 1.0f);
            action(C{Mix(from.r, to.r, t), Mix(from.g, to.g, t), Mix(from.b, to.b, t), Mix(from.a, to.a, t)});
        };
    }

    Action action;
    float duration;
    bool useUnscaledTime;
    float from;
    float to;
    float timer = 0;
};

}  // namespace Orv::CustomYields

#include <algorithm>
#include <utility>

#include "engine/core/Time.h"
#include "libs/Orv.CustomYields/Errors.h"
#include "libs/Orv.CustomYields/Lerp.h"
#include "libs/Orv.CustomYields/Wait.h"

namespace Orv::CustomYields {

namespace {

float FrameTime(bool unscaled) {
    return unscaled ? Engine::Time::unscaledDeltaTime() : Engine::Time::deltaTime();
}

// a * (1 - t) + b * t rather than a + (b - a) * t: the end value is then b exactly, as promised.
float Mix(float a, float b, float t) {
    return a * (1 - t) + b * t;
}

Lerp::Action ColorToFloat(Engine::Color from, Engine::Color to, Lerp::ColorAction action) {
    if (!action) return nullptr;
    return [from, to, action = std::move(action)](float l) {
        float t = std::clamp(l, 0.0f, 1.0f);
        action(Engine::Color{Mix(from.r, to.r, t), Mix(from.g, to.g, t), Mix(from.b, to.b, t),
                             Mix(from.a, to.a, t)});
    };
}

}  // namespace

Lerp::Lerp(float duration, Action action) : Lerp(duration, 0, 1, false, std::move(action)) {}

Lerp::Lerp(float duration, float from, float to, Action action)
    : Lerp(duration, from, to, false, std::move(action)) {}

Lerp::Lerp(float duration, float from, float to, bool useUnscaledTime, Action action)
    : action(std::move(action)), duration(duration), useUnscaledTime(useUnscaledTime), from(from), to(to) {
    if (!(duration > 0)) throw ArgumentError("Duration must be bigger than zero.", "duration");
}

Lerp::Lerp(float duration, Engine::Color from, Engine::Color to, ColorAction action)
    : Lerp(duration, 0, 1, false, ColorToFloat(from, to, std::move(action))) {}

bool Lerp::KeepRunning() {
    timer += FrameTime(useUnscaledTime);
    if (!(timer < duration)) {
        if (action) action(to);
        return false;
    }
    float t = std::clamp(timer / duration, 0.0f, 1.0f);
    if (action) action(from + (to - from) * t);
    return true;
}

bool Wait::KeepRunning() {
    timer += FrameTime(useUnscaledTime);
    return timer < duration;
}

}  // namespace Orv::CustomYields

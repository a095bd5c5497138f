/*
 * Works out how many screen pixels one reference pixel covers, and from that the canvas size.
 * FittedScale answers for the scale mode, scaleFactor raises that to the floor held by the current
 * runtime, and size divides the screen by the result. The scale is computed anew on each call.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/reflect/TypeRegistry.h"

OH_ENUM_NAMES(Engine::CanvasScaleMode, {"Expand", Engine::CanvasScaleMode::Expand},
              {"MatchWidthOrHeight", Engine::CanvasScaleMode::MatchWidthOrHeight},
              {"ConstantPixelSize", Engine::CanvasScaleMode::ConstantPixelSize});

namespace Engine {

void Canvas::Describe(Fields<Canvas>& f) {
    f("referenceResolution", &Canvas::referenceResolution);
    f("scaleMode", &Canvas::scaleMode);
    f("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    f("sortingOrder", &Canvas::sortingOrder);
}

namespace {
struct ScaleFloorSetting {
    float floor = 0;
};
}  // namespace

void Canvas::SetScaleFloor(float floor) {
    // NaN, infinite and negative floors all become 0, which means no floor.
    Runtime::Current().Service<ScaleFloorSetting>().floor =
        std::isfinite(floor) ? std::max(0.0f, floor) : 0.0f;
}

float Canvas::ScaleFloor() {
    Runtime* runtime = Runtime::TryCurrent();
    ScaleFloorSetting* setting = runtime ? runtime->TryService<ScaleFloorSetting>() : nullptr;
    return setting ? setting->floor : 0.0f;
}

float Canvas::scaleFactor() const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return 1;
    return std::max(ScaleFloor(), FittedScale());
}

float Canvas::FittedScale() const {
    float w = float(Screen::width()), h = float(Screen::height());
    // Reference sides below 1 count as 1, so the ratios below never divide by zero.
    float rw = std::max(1.0f, referenceResolution.x), rh = std::max(1.0f, referenceResolution.y);
    switch (scaleMode) {
        case CanvasScaleMode::ConstantPixelSize:
            return 1;
        case CanvasScaleMode::MatchWidthOrHeight: {
            // Blend in log space so that 0.5 treats doubling and halving alike.
            float t = Clamp01(matchWidthOrHeight);
            // Ratios 2 and 0.5 at t = 0.5 give exp2(0.5 - 0.5) = 1, where a plain average gives
            // 1.25.
            return std::exp2(std::log2(w / rw) * (1 - t) + std::log2(h / rh) * t);
        }
        case CanvasScaleMode::Expand:
            break;
    }
    // A 1080x2400 screen over 720x1280 gives min(1.5, 1.875) = 1.5, so size() is 720x1600.
    return std::min(w / rw, h / rh);
}

Vector2 Canvas::size() const {
    float s = scaleFactor();
    return {Screen::width() / s, Screen::height() / s};
}

}  // namespace Engine

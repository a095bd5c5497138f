#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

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

float Canvas::scaleFactor() const {
    float w = float(Screen::width()), h = float(Screen::height());
    float rw = std::max(1.0f, referenceResolution.x), rh = std::max(1.0f, referenceResolution.y);
    switch (scaleMode) {
        case CanvasScaleMode::ConstantPixelSize:
            return 1;
        case CanvasScaleMode::MatchWidthOrHeight: {
            // Blend in log space so that 0.5 treats doubling and halving alike.
            float t = Clamp01(matchWidthOrHeight);
            return std::exp2(std::log2(w / rw) * (1 - t) + std::log2(h / rh) * t);
        }
        case CanvasScaleMode::Expand:
            break;
    }
    return std::min(w / rw, h / rh);
}

Vector2 Canvas::size() const {
    float s = scaleFactor();
    return {Screen::width() / s, Screen::height() / s};
}

OH_REGISTER_COMPONENT(Canvas);

}  // namespace Engine

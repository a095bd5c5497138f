#include "game/shell/CameraFraming.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Canvas.h"

OH_ENUM_NAMES(CameraFramingMode, {"Dolly", CameraFramingMode::Dolly}, {"Widen", CameraFramingMode::Widen});

namespace {
constexpr float kDegrees = 57.2957795f;
}

void CameraFraming::Describe(Engine::Fields<CameraFraming>& f) {
    f("mode", &CameraFraming::mode)("center", &CameraFraming::center)("size", &CameraFraming::size);
    f("topBand", &CameraFraming::topBand)("bottomBand", &CameraFraming::bottomBand)(
        "sideMargin", &CameraFraming::sideMargin)("referenceAspect", &CameraFraming::referenceAspect);
}

void CameraFraming::Awake() {
    auto* camera = GetComponent<Engine::Camera>();
    if (!camera) throw Engine::MissingObjectError(ToString() + " needs a Camera on its object");
    camera_ = camera;
    authoredFov_ = camera->fieldOfView;
}

void CameraFraming::LateUpdate() {
    if (mode == CameraFramingMode::Widen) {
        Apply();
        return;
    }
    Engine::Rect safe = Engine::Screen::safeArea();
    if (Engine::Screen::width() == framedWidth_ && Engine::Screen::height() == framedHeight_ &&
        safe.x == framedSafe_.x && safe.y == framedSafe_.y && safe.width == framedSafe_.width &&
        safe.height == framedSafe_.height)
        return;
    Apply();
}

float CameraFraming::UiScale() const {
    // The canvases all scale alike: ask one, or a default one when the scene has none.
    if (auto* canvas = Engine::FindFirstObjectByType<Engine::Canvas>()) return canvas->scaleFactor();
    Engine::Canvas reference;
    return reference.scaleFactor();
}

Engine::Vector4 CameraFraming::AllowedTangents(float fieldOfView) const {
    const float w = float(Engine::Screen::width()), h = float(Engine::Screen::height());
    const Engine::Rect safe = Engine::Screen::safeArea();
    const float s = UiScale();
    float x0 = safe.x + sideMargin * s, x1 = safe.x + safe.width - sideMargin * s;
    float y0 = safe.y + bottomBand * s, y1 = safe.y + safe.height - topBand * s;
    // A screen too small for the bands keeps at least a sliver in the middle.
    if (x1 - x0 < w * 0.1f) x0 = w * 0.45f, x1 = w * 0.55f;
    if (y1 - y0 < h * 0.1f) y0 = h * 0.45f, y1 = h * 0.55f;
    const float tanV = std::tan(fieldOfView / kDegrees / 2), tanH = tanV * w / h;
    return {(2 * x0 / w - 1) * tanH, (2 * x1 / w - 1) * tanH, (2 * y0 / h - 1) * tanV,
            (2 * y1 / h - 1) * tanV};
}

void CameraFraming::Apply() {
    Engine::Camera* camera = camera_.get();
    if (!camera) return;
    framedWidth_ = Engine::Screen::width();
    framedHeight_ = Engine::Screen::height();
    framedSafe_ = Engine::Screen::safeArea();
    Engine::Transform* t = camera->transform();

    if (mode == CameraFramingMode::Widen) {
        const float aspect = float(framedWidth_) / float(framedHeight_);
        float tanV = std::tan(authoredFov_ / kDegrees / 2);
        if (aspect < referenceAspect) tanV *= referenceAspect / aspect;
        camera->fieldOfView = 2 * std::atan(tanV) * kDegrees;
        return;
    }

    // In the camera's own axes, a corner p at (x, y, d) is seen at tangents ((x - cx) / (d - cd),
    // (y - cy) / (d - cd)). Keeping every corner inside [l, r] x [b, t] bounds cd from above on
    // each axis; the nearest place is the smaller bound, and cx, cy centre the field there.
    const Engine::Vector3 right = t->right(), up = t->up(), forward = t->forward();
    const Engine::Vector4 allowed = AllowedTangents(camera->fieldOfView);
    const float l = allowed.x, r = allowed.y, b = allowed.z, top = allowed.w;
    float ax = -INFINITY, bx = INFINITY, ay = -INFINITY, by = INFINITY;
    for (int corner = 0; corner < 8; ++corner) {
        Engine::Vector3 sign(corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f);
        Engine::Vector3 p = center + size * sign;
        float x = glm::dot(p, right), y = glm::dot(p, up), d = glm::dot(p, forward);
        ax = std::max(ax, x - r * d);
        bx = std::min(bx, x - l * d);
        ay = std::max(ay, y - top * d);
        by = std::min(by, y - b * d);
    }
    float cd = std::min((bx - ax) / (r - l), (by - ay) / (top - b));
    float cx = 0.5f * ((ax + r * cd) + (bx + l * cd));
    float cy = 0.5f * ((ay + top * cd) + (by + b * cd));
    t->SetPosition(right * cx + up * cy + forward * cd);
}

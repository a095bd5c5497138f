/*
 * Turns a camera's fields and its object's transform into view and projection matrices, and maps
 * points between world, viewport and screen pixels. Nothing is cached: the conversions work from
 * the current fields, transform and screen size. The screen conversions only add or remove the
 * pixel viewport and leave the rest to the viewport conversions. A picking ray comes from two
 * screen points unprojected at different distances.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeRegistry.h"

OH_ENUM_NAMES(Engine::CameraClearFlags, {"SolidColor", Engine::CameraClearFlags::SolidColor},
              {"Depth", Engine::CameraClearFlags::Depth}, {"Nothing", Engine::CameraClearFlags::Nothing});

namespace Engine {

void Camera::Describe(Fields<Camera>& f) {
    f("orthographic", &Camera::orthographic);
    f("fieldOfView", &Camera::fieldOfView);
    f("orthographicSize", &Camera::orthographicSize);
    f("nearClipPlane", &Camera::nearClipPlane);
    f("farClipPlane", &Camera::farClipPlane);
    f("clearFlags", &Camera::clearFlags);
    f("backgroundColor", &Camera::backgroundColor);
    f("depth", &Camera::depth);
    f("rect", &Camera::rect);
}

// The scan stops at the first tagged camera, so among several tagged ones the earliest in the
// runtime's list wins.
Camera* Camera::main() {
    if (!Runtime::TryCurrent()) return nullptr;
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    for (Camera* cam : Runtime::Current().Enabled<Camera>()) {
        if (!first) first = cam;
        if (cam->gameObject()->CompareTag("MainCamera")) {
            tagged = cam;
            break;
        }
    }
    return tagged ? tagged : first;
}

Rect Camera::pixelRect() const {
    float w = float(Screen::width()), h = float(Screen::height());
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}
int Camera::pixelWidth() const {
    // Rounds to the nearest pixel: 400.4 gives 400 and 400.5 gives 401. A viewport too thin to
    // round up still counts as 1.
    return std::max(1, int(pixelRect().width + 0.5f));
}
int Camera::pixelHeight() const {
    return std::max(1, int(pixelRect().height + 0.5f));
}
float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4 Camera::projectionMatrix() const {
    float a = aspect();
    if (orthographic) {
        // With size 5 and aspect 2 the view spans -10 to 10 across and -5 to 5 up.
        float h = orthographicSize, w = h * a;
        return glm::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspective(glm::radians(fieldOfView), a, nearClipPlane, farClipPlane);
}

Matrix4 Camera::worldToCameraMatrix() const {
    // Rigid part of the transform only: scaling a camera object must not distort the view.
    Matrix4 m = glm::translate(Matrix4(1), transform()->position()) * glm::mat4_cast(transform()->rotation());
    return glm::inverse(m);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector4 view = worldToCameraMatrix() * Vector4(world, 1);
    Vector4 clip = projectionMatrix() * view;
    // A point level with a perspective camera has w = 0; the tiny value keeps the division finite.
    float w = clip.w != 0 ? clip.w : 1e-6f;
    Vector3 ndc = Vector3(clip) / w;
    return {(ndc.x + 1) / 2, (ndc.y + 1) / 2, -view.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    // Un-project a point on the near plane, then walk along the view ray to the asked distance.
    Matrix4 inv = glm::inverse(projectionMatrix());
    Vector2 ndc(viewport.x * 2 - 1, viewport.y * 2 - 1);
    Vector4 nearView = inv * Vector4(ndc, -1, 1);
    nearView /= nearView.w;
    Vector3 viewPoint;
    if (orthographic) {
        viewPoint = Vector3(nearView.x, nearView.y, -viewport.z);
    } else {
        // Scaled to depth 1, the direction times viewport.z lands at exactly that depth: (0.15, 0,
        // -0.3) becomes (0.5, 0, -1), and at distance 10 gives (5, 0, -10).
        Vector3 dir = Vector3(nearView) / -nearView.z;  // z = -1
        viewPoint = dir * viewport.z;
    }
    Matrix4 camToWorld = glm::inverse(worldToCameraMatrix());
    return Vector3(camToWorld * Vector4(viewPoint, 1));
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Rect r = pixelRect();
    // A viewport without width or height divides by 1 instead of 0.
    Vector3 v((screen.x - r.x) / (r.width > 0 ? r.width : 1),
              (screen.y - r.y) / (r.height > 0 ? r.height : 1), screen.z);
    return ViewportToWorldPoint(v);
}

Ray Camera::ScreenPointToRay(Vector2 screenPosition) const {
    Vector3 nearPoint = ScreenToWorldPoint({screenPosition, nearClipPlane});
    // The same pixel one unit deeper gives the direction for both projections: rays spread out in
    // perspective and stay parallel in orthographic.
    Vector3 farPoint = ScreenToWorldPoint({screenPosition, nearClipPlane + 1});
    return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

}  // namespace Engine

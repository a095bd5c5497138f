// Camera: renders the 3-D scene from its transform (looking along its forward, world -Z of the
// object) and converts between screen pixels and the world.
//
// Screen positions are pixels with the origin at the bottom-left corner of the screen (y up);
// a screen point's z is the distance in front of the camera in world units.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/Fields.h"
#include "engine/render/Ray.h"

namespace Engine {

enum class CameraClearFlags { SolidColor, Depth, Nothing };

class Camera : public Component {
  public:
    bool orthographic = false;
    float fieldOfView = 60;      // vertical, degrees (perspective)
    float orthographicSize = 5;  // half the view height in world units (orthographic)
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    float depth = 0;        // cameras draw in increasing depth
    Rect rect{0, 0, 1, 1};  // viewport, normalised to the screen

    static void Describe(Fields<Camera>& f);

    // The camera tagged "MainCamera" that is active and enabled; failing that, the first active
    // and enabled camera; null when there is none.
    static Camera* main();

    // Viewport in screen pixels.
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    Matrix4 projectionMatrix() const;
    Matrix4 worldToCameraMatrix() const;  // the view matrix

    // A ray from the near plane through the screen point, direction normalised.
    Ray ScreenPointToRay(Vector2 screenPosition) const;
    // x, y: screen pixels; z: distance in front of the camera (negative behind it).
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // The inverse: the world point at screen (x, y) lying `z` in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // Viewport points are normalised: (0, 0) bottom-left, (1, 1) top-right of this camera's view.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
};

}  // namespace Engine

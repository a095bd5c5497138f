// Plane: an infinite plane in world space, for picking points on a surface that has no collider
// (a calendar, a paper) with a ray from the camera.
//
// The plane holds the points p with dot(normal, p) + distance == 0.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/Ray.h"

namespace Engine {

struct Plane {
    Vector3 normal{0, 1, 0};  // unit length
    float distance = 0;       // signed distance of the origin from the plane, along -normal

    Plane() = default;
    // The plane through `point` facing `normal` (normalised here).
    Plane(Vector3 normal, Vector3 point);
    // The plane facing `normal` (normalised here) at `distance` as defined above.
    Plane(Vector3 normal, float distance);

    // Signed distance of `point`: positive on the side the normal points to.
    float GetDistanceToPoint(Vector3 point) const { return glm::dot(normal, point) + distance; }
    // True when `point` lies on the side the normal points to.
    bool GetSide(Vector3 point) const { return GetDistanceToPoint(point) > 0; }
    Vector3 ClosestPointOnPlane(Vector3 point) const { return point - normal * GetDistanceToPoint(point); }

    // Where `ray` meets the plane. Returns true when it meets it ahead of its origin, with `enter`
    // the distance along the ray (its direction taken as unit length, whatever its length). A ray parallel to
    // the plane never meets it: false, enter = 0. A plane behind the ray gives false with a negative `enter`
    // (the distance backwards).
    bool Raycast(const Ray& ray, float& enter) const;
};

}  // namespace Engine

#include "engine/physics/Plane.h"

#include <cmath>

namespace Engine {

namespace {
Vector3 Normalized(Vector3 v) {
    float length = glm::length(v);
    return length > 0 ? v / length : Vector3(0, 0, 0);
}
}  // namespace

Plane::Plane(Vector3 n, Vector3 point) : normal(Normalized(n)), distance(-glm::dot(normal, point)) {}

Plane::Plane(Vector3 n, float d) : normal(Normalized(n)), distance(d) {}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    float along = glm::dot(Normalized(ray.direction), normal);
    float height = -glm::dot(ray.origin, normal) - distance;
    // Rays within a hair of parallel would meet the plane absurdly far away; treat them as missing.
    if (std::abs(along) < 1e-6f) {
        enter = 0;
        return false;
    }
    enter = height / along;
    return enter > 0;
}

}  // namespace Engine

/*
 * Enters a collider into the current physics world when enabled and takes it out when disabled,
 * and works out from shape() whether its fields are usable and what world box it fills. The world
 * sets world_ and proxy_ in Add and clears them in Remove, so a non-null world_ means registered.
 * ProblemWith runs before a shape is built, so the building code can rely on its checks.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {

Collider::Collider() : keptProxy_(std::make_unique<ColliderProxy>()) {}

// Passes false so overlaps end without OnTriggerExit calls: the derived part of this object is
// already destroyed here.
Collider::~Collider() {
    // Normally gone already (OnDisable); a collider freed without it must not stay in the world.
    if (world_) world_->Remove(*this, false);
}

// Add only records the collider; its shape is checked and built at a later sync.
void Collider::OnEnable() {
    PhysicsWorld::Current().Add(*this);
}

void Collider::OnDisable() {
    if (world_) world_->Remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    auto* body = gameObject()->GetComponent<Rigidbody>();
    return body && body->isActiveAndEnabled() ? body : nullptr;
}

// Checks only the fields the kind uses and returns the first problem found. IsNonNegative also
// turns down NaN and infinity.
std::string Collider::ProblemWith(const ColliderShape& s) const {
    if (!std::isfinite(s.center.x) || !std::isfinite(s.center.y) || !std::isfinite(s.center.z))
        return FieldProblem("center", s.center, "finite numbers");
    switch (s.kind) {
        case ColliderShape::Kind::Box:
            if (!IsNonNegative(s.size.x) || !IsNonNegative(s.size.y) || !IsNonNegative(s.size.z))
                return FieldProblem("size", s.size, "three sizes of 0 or more");
            break;
        case ColliderShape::Kind::Sphere:
            if (!IsNonNegative(s.radius)) return FieldProblem("radius", s.radius, "a radius of 0 or more");
            break;
        case ColliderShape::Kind::Capsule:
            if (!IsNonNegative(s.radius)) return FieldProblem("radius", s.radius, "a radius of 0 or more");
            if (!IsNonNegative(s.height)) return FieldProblem("height", s.height, "a height of 0 or more");
            break;
        case ColliderShape::Kind::Mesh:
            if (!s.points || s.points->empty() || !s.triangles || s.triangles->empty())
                return "it has no mesh to take its shape from (expected a MeshRenderer on its object)";
            break;
        // Fewer than four corners cannot enclose a volume.
        case ColliderShape::Kind::Convex:
            if (!s.points || s.points->size() < 4)
                return "it has no mesh to take its shape from (expected a MeshRenderer with at least four "
                       "corners on its object)";
            break;
    }
    return {};
}

// Reads the fields and transform afresh instead of the world's record, so it also works while
// unregistered or between syncs.
Bounds Collider::bounds() const {
    ColliderShape s = shape();
    ShapePose pose = PoseOf(*transform(), s);
    ScaledShape scaled = Scale(s, pose.scale);
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            Vector3 lo(INFINITY), hi(-INFINITY);
            // The three low bits of corner pick the signs: 5 is binary 101, giving (1, -1, 1).
            for (int corner = 0; corner < 8; ++corner) {
                Vector3 sign(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
                Vector3 p = pose.origin + pose.rotation * (scaled.halfExtents * sign);
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            return Bounds::FromMinMax(lo, hi);
        }
        case ColliderShape::Kind::Sphere:
            return {pose.origin, Vector3(2 * scaled.radius)};
        case ColliderShape::Kind::Capsule: {
            // With height 2, radius 0.5 and scale 1, cylinder is 1: the cap centres lie 0.5 either
            // side of the origin, and adding the radius restores the full 2.
            Vector3 axis = pose.rotation * Vector3(0, scaled.cylinder * 0.5f, 0);
            Vector3 a = pose.origin + axis, b = pose.origin - axis;
            return Bounds::FromMinMax(glm::min(a, b) - scaled.radius, glm::max(a, b) + scaled.radius);
        }
        case ColliderShape::Kind::Mesh:
        case ColliderShape::Kind::Convex: {
            if (!s.points || s.points->empty()) break;
            Vector3 lo(INFINITY), hi(-INFINITY);
            for (Vector3 point : *s.points) {
                Vector3 p = pose.origin + pose.rotation * (point * pose.scale);
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            return Bounds::FromMinMax(lo, hi);
        }
    }
    // Reached by a mesh kind without points: an empty box at the collider's origin.
    return {pose.origin, Vector3(0)};
}

}  // namespace Engine

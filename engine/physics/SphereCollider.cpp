/*
 * Hands the sphere's local centre and radius on, unscaled, as a plain ColliderShape description.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/reflect/TypeRegistry.h"

namespace Engine {

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

}  // namespace Engine

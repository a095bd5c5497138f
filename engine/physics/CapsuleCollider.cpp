/*
 * Reports the capsule's fields in local units; height still includes both caps, which Scale later
 * subtracts.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/reflect/TypeRegistry.h"

namespace Engine {

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    return s;
}

}  // namespace Engine

/*
 * Reports the box's fields as a fresh ColliderShape, unscaled, leaving checks to the base class.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/reflect/TypeRegistry.h"

namespace Engine {

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center;
    s.size = size;
    return s;
}

}  // namespace Engine

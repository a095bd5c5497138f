// BoxCollider: a box along its object's local axes, scaled with the object.
#pragma once

#include "engine/physics/Collider.h"

namespace Engine {

class BoxCollider : public Collider {
  public:
    Vector3 center{0, 0, 0};  // local space
    Vector3 size{1, 1, 1};    // full size along the local axes; no component below 0

    ColliderShape shape() const override;

    static void Describe(Fields<BoxCollider>& f) {
        f.Include<Collider>();
        f("center", &BoxCollider::center);
        f("size", &BoxCollider::size);
    }
};

}  // namespace Engine

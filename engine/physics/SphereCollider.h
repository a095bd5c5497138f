// SphereCollider: a sphere; its radius grows with the largest axis of the object's scale.
#pragma once

#include "engine/physics/Collider.h"

namespace Engine {

class SphereCollider : public Collider {
  public:
    Vector3 center{0, 0, 0};  // local space
    float radius = 0.5f;      // 0 or more

    ColliderShape shape() const override;

    static void Describe(Fields<SphereCollider>& f) {
        f.Include<Collider>();
        f("center", &SphereCollider::center);
        f("radius", &SphereCollider::radius);
    }
};

}  // namespace Engine

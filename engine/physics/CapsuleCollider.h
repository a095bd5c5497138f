// CapsuleCollider: a capsule along its object's local Y axis. The height runs end to end, caps
// included; a height below twice the radius gives a sphere. The radius grows with the larger of
// the object's X and Z scale, the height with its Y scale.
#pragma once

#include "engine/physics/Collider.h"

namespace Engine {

class CapsuleCollider : public Collider {
  public:
    Vector3 center{0, 0, 0};  // local space
    float radius = 0.5f;      // 0 or more
    float height = 2;         // 0 or more

    ColliderShape shape() const override;

    static void Describe(Fields<CapsuleCollider>& f) {
        f.Include<Collider>();
        f("center", &CapsuleCollider::center);
        f("radius", &CapsuleCollider::radius);
        f("height", &CapsuleCollider::height);
    }
};

}  // namespace Engine

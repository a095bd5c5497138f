// CharacterController: a walking capsule moved by code (the first-person player).
//
// Move(motion) moves the capsule by `motion` at once, stopping at what it meets and sliding along
// walls; it climbs onto ledges no higher than stepOffset and walks on slopes up to slopeLimit
// degrees. The capsule always stands along the world's Y axis, whatever the object's rotation; it
// sits at the object's position plus `center` (scaled), and moving it moves the object. The
// controller is also a collider: ray casts hit it and trigger zones report it. Rigid bodies
// bounce off it, but it does not push them.
#pragma once

#include <string>

#include "engine/physics/Collider.h"

namespace Engine {

// Which sides of the capsule touched something during a Move (bit flags).
enum class CollisionFlags : unsigned { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return CollisionFlags(unsigned(a) | unsigned(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return CollisionFlags(unsigned(a) & unsigned(b));
}
constexpr bool Any(CollisionFlags f) {
    return f != CollisionFlags::None;
}

class CharacterController : public Collider {
  public:
    Vector3 center{0, 0, 0};  // local offset of the capsule's centre (scaled, not rotated)
    float radius = 0.5f;      // 0 or more
    float height = 2;         // end to end, caps included; 0 or more
    float stepOffset = 0.3f;  // highest ledge climbed while walking; 0 or more
    float slopeLimit = 45;    // steepest walkable ground in degrees, 0 to 90
    float skinWidth = 0.01f;  // gap kept between the capsule and what it touches; 0 or more

    // Moves by `motion` (world units, this frame's displacement). Does nothing while the
    // controller is disabled, inactive or has a problem. Returns the sides that touched something.
    CollisionFlags Move(Vector3 motion);

    // True when the last Move ended standing on walkable ground.
    bool isGrounded() const { return grounded_; }
    // The displacement of the last Move divided by that frame's delta time.
    Vector3 velocity() const { return velocity_; }
    CollisionFlags collisionFlags() const { return flags_; }

    ColliderShape shape() const override;
    std::string ProblemWith(const ColliderShape& shape) const override;

    static void Describe(Fields<CharacterController>& f) {
        f("center", &CharacterController::center);
        f("radius", &CharacterController::radius);
        f("height", &CharacterController::height);
        f("stepOffset", &CharacterController::stepOffset);
        f("slopeLimit", &CharacterController::slopeLimit);
        f("skinWidth", &CharacterController::skinWidth);
    }

  private:
    bool grounded_ = false;
    Vector3 velocity_{0, 0, 0};
    CollisionFlags flags_ = CollisionFlags::None;
};

}  // namespace Engine

// Collider: the base of the physics shapes (box, sphere, capsule, character controller).
//
// A collider takes part in the physics world while it is enabled and its object is active in the
// hierarchy; deactivating or destroying it takes it out at once. It follows its object's
// transform: position, rotation and scale are read again at every fixed step and before every
// query, so moving an object by its transform moves its collider. On an object that also has a
// Rigidbody, the solid colliders form that body's shape instead and the body moves the object.
//
// A trigger (isTrigger) is a zone: nothing collides with it and ray casts pass through it unless
// asked otherwise; instead, every component of the zone's object gets OnTriggerEnter(other) and
// OnTriggerExit(other) when another collider starts or stops overlapping it, and every component
// of the other collider's object gets the same calls with the zone. Two triggers do not report
// each other. Overlaps are tested at each fixed step; a collider that leaves the world (disabled,
// deactivated or destroyed) ends its overlaps at once, and the components that are still active
// receive OnTriggerExit.
//
// Invalid sizes (negative, not a number) are reported once to the log, naming the object and the
// field, and leave the collider out of the world until they are fixed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Bounds.h"
#include "engine/reflect/Fields.h"

namespace Engine {

class PhysicsWorld;
class Rigidbody;
struct ColliderProxy;

// A collider's geometry in its object's local space, before the object's scale is applied.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule, Mesh, Convex };
    Kind kind = Kind::Box;
    Vector3 center{0, 0, 0};
    Vector3 size{1, 1, 1};  // Box: full size along the local axes
    float radius = 0.5f;    // Sphere, Capsule
    float height = 2;       // Capsule: end to end along local Y, caps included
    // Convex: the convex hull of `points` (triangles unused); it can shape a Rigidbody.
    // Mesh: triangles in local space (around `center`), three corner indices each; shared, so
    // that comparing two shapes compares pointers.
    std::shared_ptr<const std::vector<Vector3>> points;
    std::shared_ptr<const std::vector<std::uint32_t>> triangles;
    // The shape keeps to the world axes whatever the object's rotation (character controller).
    bool upright = false;
};

class Collider : public Component {
  public:
    Collider();
    ~Collider() override;

    // A zone that reports overlaps instead of colliding.
    bool isTrigger = false;

    // The world-space box around the collider as its transform stands now.
    Bounds bounds() const;
    // The Rigidbody on this collider's object, when there is an enabled one; null otherwise.
    Rigidbody* attachedRigidbody() const;

    // The collider's geometry as its fields stand now.
    virtual ColliderShape shape() const = 0;
    // What is wrong with the collider's fields, naming the field and what was expected; empty
    // when they are fine.
    std::string Problem() const { return ProblemWith(shape()); }
    // The same, given shape() as it stands (the world makes it once per look).
    virtual std::string ProblemWith(const ColliderShape& shape) const;
    // True only when shape() would be `built` and ProblemWith would still find nothing, as it did
    // when `built` was taken: a cheap look for the world's sync, which otherwise makes the shape
    // and checks it again. False when unsure (the default).
    virtual bool Unchanged(const ColliderShape& built) const {
        (void)built;
        return false;
    }
    // Asks for what Unchanged reads beyond the collider itself ahead of the world's sync (see
    // engine/core/Prefetch.h); reads nothing that may be gone.
    virtual void PrefetchShapeInputs() const {}

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(Fields<Collider>& f) { f("isTrigger", &Collider::isTrigger); }

  private:
    friend class PhysicsWorld;
    friend class CharacterController;
    PhysicsWorld* world_ = nullptr;  // set while registered
    ColliderProxy* proxy_ = nullptr;
    // The world's record of this collider, made with the collider (when its scene loads) and lent
    // to the world while registered: one first enabled mid-level costs the frame no allocation.
    std::unique_ptr<ColliderProxy> keptProxy_;
};

}  // namespace Engine

// Rigidbody: makes its object a simulated body (falling shards, thrown things).
//
// The body's shape is made of the enabled solid colliders on the same object (triggers stay
// zones that move with it). At every fixed step the simulation moves the body and writes its
// position and rotation back to the object's transform; setting the transform in between moves
// the body there (a teleport that keeps its velocity). A kinematic body is not simulated: it
// follows its transform and pushes simulated bodies out of its way.
//
// The centre of mass is the object's origin. Gravity is Physics::gravity() (by default
// (0, -9.81, 0)).
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/Fields.h"

namespace Engine {

class PhysicsWorld;
struct BodyProxy;

// How AddForce applies its vector.
enum class ForceMode {
    Force,           // a force in newtons, spread over the next fixed step (mass matters)
    Acceleration,    // an acceleration over the next fixed step (mass ignored)
    Impulse,         // an instant change of momentum at the next fixed step (mass matters)
    VelocityChange,  // an instant change of velocity at the next fixed step (mass ignored)
};

class Rigidbody : public Component {
  public:
    ~Rigidbody() override;

    float mass = 1;             // kilograms; above 0
    float drag = 0;             // linear slowing per second, 0 or more (0: none)
    float angularDrag = 0.05f;  // rotational slowing per second, 0 or more
    bool useGravity = true;
    bool isKinematic = false;

    // Linear velocity in units per second, as of the last fixed step or the last SetVelocity.
    Vector3 velocity() const { return velocity_; }
    void SetVelocity(Vector3 velocity);
    // Angular velocity in radians per second about the world axes.
    Vector3 angularVelocity() const { return angularVelocity_; }
    void SetAngularVelocity(Vector3 velocity);

    // Applies `force` through the centre of mass at the next fixed step. Kinematic bodies ignore it.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);

    // What is wrong with the body's fields, naming the field and what was expected; empty when
    // they are fine. A body with a problem is left out of the simulation (reported once to the log).
    std::string Problem() const;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(Fields<Rigidbody>& f) {
        f("mass", &Rigidbody::mass);
        f("drag", &Rigidbody::drag);
        f("angularDrag", &Rigidbody::angularDrag);
        f("useGravity", &Rigidbody::useGravity);
        f("isKinematic", &Rigidbody::isKinematic);
    }

  private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    BodyProxy* proxy_ = nullptr;
    Vector3 velocity_{0, 0, 0};
    Vector3 angularVelocity_{0, 0, 0};
    Vector3 pendingForce_{0, 0, 0};    // newtons, for the next step
    Vector3 pendingImpulse_{0, 0, 0};  // newton-seconds, for the next step
};

}  // namespace Engine

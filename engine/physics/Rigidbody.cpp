/*
 * Keeps the script-facing state of a body and passes it on to the physics world that simulates it.
 * Enabling registers the body with the current world, while disabling and destruction go through
 * the stored world_ pointer. New velocities reach an already built, simulated body at once,
 * whereas forces are only summed in the pending fields.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/physics/PhysicsWorld.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

Rigidbody::~Rigidbody() {
    if (world_) world_->Remove(*this);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Current().Add(*this);
}

void Rigidbody::OnDisable() {
    if (world_) world_->Remove(*this);
}

void Rigidbody::SetVelocity(Vector3 v) {
    velocity_ = v;
    // Without a built body, or with a kinematic one, just the field is kept. activate wakes a
    // sleeping body, which Bullet would otherwise leave at rest.
    if (proxy_ && proxy_->body && !proxy_->builtKinematic) {
        proxy_->body->setLinearVelocity(btVector3(v.x, v.y, v.z));
        proxy_->body->activate(true);
    }
}

void Rigidbody::SetAngularVelocity(Vector3 v) {
    angularVelocity_ = v;
    if (proxy_ && proxy_->body && !proxy_->builtKinematic) {
        proxy_->body->setAngularVelocity(btVector3(v.x, v.y, v.z));
        proxy_->body->activate(true);
    }
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            pendingForce_ += force;
            break;
        case ForceMode::Acceleration:
            // The mass at the time of the call counts: acceleration 2 at mass 3 adds 6 newtons.
            pendingForce_ += force * mass;
            break;
        case ForceMode::Impulse:
            pendingImpulse_ += force;
            break;
        case ForceMode::VelocityChange:
            pendingImpulse_ += force * mass;
            break;
    }
}

std::string Rigidbody::Problem() const {
    // The negated test also catches NaN, which fails every comparison.
    if (!isKinematic && !(mass > 0 && std::isfinite(mass)))
        return FieldProblem("mass", mass, "a mass above 0");
    if (!IsNonNegative(drag)) return FieldProblem("drag", drag, "0 or more");
    if (!IsNonNegative(angularDrag)) return FieldProblem("angularDrag", angularDrag, "0 or more");
    return {};
}

}  // namespace Engine

/*
 * Forwards queries and settings to the current Runtime's physics world, looked up on each call, so
 * no state is kept here.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine {

Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}

namespace Physics {

bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, QueryTriggers triggers) {
    return PhysicsWorld::Current().Raycast(ray, hit, maxDistance, triggers);
}

// Runs the full closest-hit search and drops the details, so it costs no less than the other
// overload.
bool Raycast(const Ray& ray, float maxDistance, QueryTriggers triggers) {
    RaycastHit hit;
    return Raycast(ray, hit, maxDistance, triggers);
}

Vector3 gravity() {
    return PhysicsWorld::Current().gravity();
}

// The world also wakes its bodies, so sleeping ones feel the change.
void SetGravity(Vector3 gravity) {
    PhysicsWorld::Current().SetGravity(gravity);
}

void SyncTransforms() {
    PhysicsWorld::Current().Sync();
}

}  // namespace Physics
}  // namespace Engine

/*
 * Registers the concrete physics components with the type registry, each under its own class name.
 * Collider itself is left out because its pure virtual shape() makes it abstract.
 */
#include "engine/physics/PhysicsModule.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

// A new collider type needs a line here to be registered with the others.
void RegisterPhysicsModule() {
    TypeRegistry::RegisterComponent<BoxCollider>("BoxCollider");
    TypeRegistry::RegisterComponent<CapsuleCollider>("CapsuleCollider");
    TypeRegistry::RegisterComponent<CharacterController>("CharacterController");
    TypeRegistry::RegisterComponent<MeshCollider>("MeshCollider");
    TypeRegistry::RegisterComponent<Rigidbody>("Rigidbody");
    TypeRegistry::RegisterComponent<SphereCollider>("SphereCollider");
}

}  // namespace Engine

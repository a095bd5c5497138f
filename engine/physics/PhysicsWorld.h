// PhysicsWorld: the Bullet world behind the physics components, one per Runtime (a service made
// on first use). Internal to engine/physics: components register here while they are enabled and
// active; Physics:: queries and the fixed-step hook run here. Colliders get their Bullet shapes
// when a scene has loaded (a mesh collider's tree takes a while to build), not in the first step.
//
// Bookkeeping is kept in registration order so that a run (and the order of trigger calls) is
// exactly repeatable.
#pragma once

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {

class Runtime;
struct BodyProxy;

// Where a collider's shape sits in the world, scale applied.
struct ShapePose {
    Vector3 origin{0, 0, 0};
    Quaternion rotation{1, 0, 0, 0};
    Vector3 scale{1, 1, 1};  // absolute values of the object's lossy scale
};
ShapePose PoseOf(const Transform& transform, const ColliderShape& shape);

// Scaled dimensions: box half extents, sphere radius, capsule radius and cylinder length.
struct ScaledShape {
    Vector3 halfExtents{0, 0, 0};
    float radius = 0;
    float cylinder = 0;  // capsule: distance between the two cap centres
};
ScaledShape Scale(const ColliderShape& shape, Vector3 scale);

// Problem texts for invalid fields: `field "size" is (-1, 1, 1); expected ...`.
std::string FieldProblem(const char* field, float value, const char* expected);
std::string FieldProblem(const char* field, Vector3 value, const char* expected);
bool IsNonNegative(float v);  // 0 or more, and finite

// The world's record of one registered collider.
struct ColliderProxy {
    enum class Role { Solid, Trigger, Character };

    Collider* collider = nullptr;
    bool character = false;  // a CharacterController (a collider's type does not change)
    Role role = Role::Solid;
    std::unique_ptr<btCollisionShape> shape;  // null while the collider's fields have a problem
    ColliderShape builtShape;
    Vector3 builtScale{0, 0, 0};
    std::string reportedProblem;
    // The collider's own object in the world, when it is not part of a body.
    std::unique_ptr<btCollisionObject> object;
    bool inWorld = false;
    // The transform's world version the standalone object was last placed at (0: not placed).
    std::uint64_t placedVersion = 0;
    BodyProxy* body = nullptr;  // the body whose shape holds this collider's
};

// The world's record of one registered Rigidbody.
struct BodyProxy {
    Rigidbody* rigidbody = nullptr;
    std::vector<ColliderProxy*> parts;  // solid colliders on the body's object
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;     // null until built, and while the body has a problem
    std::vector<ColliderProxy*> children;  // the compound's children, by child index
    bool dirty = true;
    bool valid = true;
    std::string reportedProblem;
    float builtMass = 0;
    bool builtKinematic = false;
    Vector3 writtenPosition{0, 0, 0};
    Quaternion writtenRotation{1, 0, 0, 0};
};

// One contact found by a sweep of a character's capsule.
struct SweepHit {
    float fraction = 1;  // of the way from start to end where the capsule touched
    Vector3 normal{0, 0, 0};
    Vector3 point{0, 0, 0};
};

class PhysicsWorld {
  public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The current Runtime's world.
    static PhysicsWorld& Current();

    void Add(Collider& collider);
    // Takes the collider out at once. With `notify`, its overlaps end with OnTriggerExit calls.
    void Remove(Collider& collider, bool notify = true);
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);

    // Brings Bullet up to date with the components: membership, shapes, poses.
    void Sync();
    // One fixed step: forces, simulation, poses written back, trigger calls.
    void Step(float dt);

    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, QueryTriggers triggers);
    Vector3 gravity() const { return gravity_; }
    void SetGravity(Vector3 gravity);

    // --- character controllers
    // Moves the character's capsule (its Bullet object) to a world centre.
    void PlaceCharacter(ColliderProxy& character, Vector3 center);
    // The first solid thing the character's capsule meets moving from `from` to `to`.
    bool Sweep(ColliderProxy& character, Vector3 from, Vector3 to, SweepHit& hit);
    // How to move the capsule, placed at `center`, out of everything solid it overlaps.
    Vector3 Depenetration(ColliderProxy& character, Vector3 center);
    // The normal of the first solid surface (other than the character's own) on the segment.
    bool SurfaceNormal(ColliderProxy& character, Vector3 from, Vector3 to, Vector3& normal);

    // Internal lookups.
    static Collider* ColliderOf(const btCollisionObject* object, const btCollisionShape* shape,
                                int childIndex);
    static bool SameOwner(const Collider& a, const Collider& b);

  private:
    struct TriggerPair {
        Ref<Collider> trigger, other;
        Collider* triggerKey = nullptr;
        Collider* otherKey = nullptr;
    };

    static ColliderProxy::Role RoleOf(const ColliderProxy& p);
    void SyncMembership();  // roles, bodies' validity, which collider belongs to which body
    void SyncPlacement();   // shapes, poses, bodies built
    void RefreshMembership();
    void RefreshShape(ColliderProxy& p);
    void RefreshBody(BodyProxy& b);
    void BuildBody(BodyProxy& b);
    void TearDownBody(BodyProxy& b);
    void PlaceStandalone(ColliderProxy& p);
    void AddObject(ColliderProxy& p);
    void RemoveObject(ColliderProxy& p);
    void UpdateTriggers();
    void EndPairsOf(Collider& c, bool notify);
    static void Dispatch(const TriggerPair& pair, bool enter);
    static void Deliver(GameObject* target, Collider& argument, bool enter);
    static void Report(std::string& reported, const std::string& problem, const Component& c);

    Runtime* runtime_ = nullptr;
    EventToken hook_ = 0;
    EventToken loadedHook_ = 0;
    Vector3 gravity_{0, -9.81f, 0};

    std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;

    std::vector<std::unique_ptr<ColliderProxy>> colliders_;
    std::vector<std::unique_ptr<BodyProxy>> bodies_;
    bool membershipDirty_ = true;
    // Whether a step has anything to simulate or report: a rigidbody, a trigger or a character
    // (as of the last membership sync). A step of a world without them takes in membership only.
    bool simulated_ = true;
    std::vector<TriggerPair> pairs_;
};

}  // namespace Engine

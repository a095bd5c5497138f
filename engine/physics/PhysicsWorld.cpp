#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefetch.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

namespace Engine {

namespace {

// Tags in btCollisionObject::getUserIndex() telling what the user pointer is.
constexpr int kColliderTag = 1;
constexpr int kBodyTag = 2;

// "Unlimited" ray casts stop here: far beyond any scene, near enough to keep float precision.
constexpr float kFarDistance = 1e6f;
// Bullet's default box margin, reduced for thin boxes so that their rounded edges stay small.
constexpr float kBoxMargin = 0.04f;
// Bullet grows a hull by its margin; keep it to a few millimetres so thin pieces lie flat.
constexpr float kHullMargin = 0.004f;

btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}
btTransform ToBt(Vector3 origin, Quaternion rotation) {
    return btTransform(ToBt(rotation), ToBt(origin));
}

bool SameShape(const ColliderShape& a, const ColliderShape& b) {
    return a.kind == b.kind && a.center == b.center && a.size == b.size && a.radius == b.radius &&
           a.height == b.height && a.upright == b.upright && a.points == b.points &&
           a.triangles == b.triangles;
}

// A triangle mesh shape that owns its triangles (Bullet's shape only points at them). Ray tests
// against it are exact, which taps on drawn shapes need.
class OwnedTriangleMeshShape : public btBvhTriangleMeshShape {
  public:
    explicit OwnedTriangleMeshShape(std::unique_ptr<btTriangleMesh> triangles)
        : btBvhTriangleMeshShape(triangles.get(), true), triangles_(std::move(triangles)) {}

    // The same triangles at another scale, written over the old corners (MakeShape's order: three
    // per triangle) and the tree refitted to them: what a new shape would hold, without the heap.
    void Rescale(const ColliderShape& shape, Vector3 scale) {
        unsigned char* vertices = nullptr;
        unsigned char* indices = nullptr;
        int vertexCount = 0, vertexStride = 0, indexStride = 0, faces = 0;
        PHY_ScalarType vertexType{}, indexType{};
        triangles_->getLockedVertexIndexBase(&vertices, vertexCount, vertexType, vertexStride, &indices,
                                             indexStride, faces, indexType);
        const std::vector<Vector3>& p = *shape.points;
        const std::vector<std::uint32_t>& t = *shape.triangles;
        // The bounds come from the corners as they are written: what Bullet's own recalculation
        // finds (the outermost corner along each axis, plus the margin) without searching the
        // tree six times over, which its refitTree would do again after the refit.
        Vector3 low(BT_LARGE_FLOAT), high(-BT_LARGE_FLOAT);
        for (int i = 0; i < vertexCount && std::size_t(i) < t.size(); ++i) {
            const Vector3 v = p[t[std::size_t(i)]] * scale;
            low = glm::min(low, v);
            high = glm::max(high, v);
            if (vertexType == PHY_DOUBLE) {
                auto* out = reinterpret_cast<double*>(vertices + std::size_t(i) * std::size_t(vertexStride));
                out[0] = v.x, out[1] = v.y, out[2] = v.z;
            } else {
                auto* out = reinterpret_cast<float*>(vertices + std::size_t(i) * std::size_t(vertexStride));
                out[0] = v.x, out[1] = v.y, out[2] = v.z;
            }
        }
        triangles_->unLockVertexBase(0);
        // There is at least one corner: a mesh collider without triangles is never built.
        const btScalar margin = getMargin();
        m_localAabbMin = ToBt(low) - btVector3(margin, margin, margin);
        m_localAabbMax = ToBt(high) + btVector3(margin, margin, margin);
        getOptimizedBvh()->refit(getMeshInterface(), m_localAabbMin, m_localAabbMax);
    }

  private:
    std::unique_ptr<btTriangleMesh> triangles_;
};

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& shape, Vector3 scale) {
    ScaledShape s = Scale(shape, scale);
    switch (shape.kind) {
        case ColliderShape::Kind::Box: {
            auto box = std::make_unique<btBoxShape>(ToBt(s.halfExtents));
            float smallest = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
            box->setMargin(std::min(kBoxMargin, smallest * 0.5f));
            return box;
        }
        case ColliderShape::Kind::Sphere:
            return std::make_unique<btSphereShape>(s.radius);
        case ColliderShape::Kind::Capsule:
            return std::make_unique<btCapsuleShape>(s.radius, s.cylinder);
        case ColliderShape::Kind::Mesh: {
            auto triangles = std::make_unique<btTriangleMesh>();
            const std::vector<Vector3>& p = *shape.points;
            const std::vector<std::uint32_t>& t = *shape.triangles;
            for (std::size_t i = 0; i + 2 < t.size(); i += 3)
                triangles->addTriangle(ToBt(p[t[i]] * scale), ToBt(p[t[i + 1]] * scale),
                                       ToBt(p[t[i + 2]] * scale));
            return std::make_unique<OwnedTriangleMeshShape>(std::move(triangles));
        }
        case ColliderShape::Kind::Convex: {
            auto hull = std::make_unique<btConvexHullShape>();
            for (Vector3 p : *shape.points) hull->addPoint(ToBt(p * scale), false);
            hull->recalcLocalAabb();
            hull->setMargin(kHullMargin);
            return hull;
        }
    }
    return nullptr;
}

// What a standalone object of each role collides with in Bullet's own pair search. Triggers and
// characters take part only through our queries, so they pair with little or nothing.
void FiltersFor(ColliderProxy::Role role, int& group, int& mask) {
    switch (role) {
        case ColliderProxy::Role::Solid:
            group = btBroadphaseProxy::StaticFilter;
            mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
            break;
        case ColliderProxy::Role::Trigger:
            group = btBroadphaseProxy::SensorTrigger;
            mask = 0;
            break;
        case ColliderProxy::Role::Character:
            // Simulated bodies bounce off the capsule; everything else it meets through sweeps.
            group = btBroadphaseProxy::CharacterFilter;
            mask = btBroadphaseProxy::DefaultFilter;
            break;
    }
}

ColliderProxy* ColliderProxyOf(const btCollisionObject* object) {
    return object && object->getUserIndex() == kColliderTag
               ? static_cast<ColliderProxy*>(object->getUserPointer())
               : nullptr;
}
BodyProxy* BodyProxyOf(const btCollisionObject* object) {
    return object && object->getUserIndex() == kBodyTag ? static_cast<BodyProxy*>(object->getUserPointer())
                                                        : nullptr;
}

// The game object a Bullet object stands for.
GameObject* OwnerObject(const btCollisionObject* object) {
    if (auto* p = ColliderProxyOf(object)) return p->collider->gameObject();
    if (auto* b = BodyProxyOf(object)) return b->rigidbody->gameObject();
    return nullptr;
}

bool IsTriggerObject(const btCollisionObject* object) {
    auto* p = ColliderProxyOf(object);
    return p && p->role == ColliderProxy::Role::Trigger;
}

std::string ShortTypeName(const Component& c) {
    std::string name = c.TypeName();
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Closest ray hit, mapped back to the collider (through the compound child for bodies).
struct ClosestRay : btCollisionWorld::RayResultCallback {
    bool wantTriggers;
    Collider* collider = nullptr;
    btVector3 normal{0, 0, 0};

    explicit ClosestRay(bool triggers) : wantTriggers(triggers) {
        // The default cast leaves normals on round shapes a degree or so off; GJK gets them right.
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return wantTriggers || !IsTriggerObject(object);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = PhysicsWorld::ColliderOf(r.m_collisionObject, nullptr, child);
        if (!c) return m_closestHitFraction;
        collider = c;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

// Filters Bullet objects for queries made on behalf of one collider: never itself, never trigger
// zones, never colliders of the same object or body.
bool SolidOtherThan(const Collider& self, const btCollisionObject* selfObject,
                    const btCollisionObject* object) {
    if (object == selfObject || IsTriggerObject(object)) return false;
    GameObject* owner = OwnerObject(object);
    if (!owner || owner == self.gameObject()) return false;
    if (auto* p = ColliderProxyOf(object)) return !PhysicsWorld::SameOwner(self, *p->collider);
    return true;
}

struct SolidRay : btCollisionWorld::ClosestRayResultCallback {
    const Collider& self;
    const btCollisionObject* selfObject;
    SolidRay(const Collider& c, const btCollisionObject* o, const btVector3& from, const btVector3& to)
        : ClosestRayResultCallback(from, to), self(c), selfObject(o) {
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return SolidOtherThan(self, selfObject, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
};

struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
    const Collider& self;
    const btCollisionObject* selfObject;
    ClosestSweep(const Collider& c, const btCollisionObject* o, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), self(c), selfObject(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return SolidOtherThan(self, selfObject, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
};

// The colliders overlapping a trigger zone, in the order Bullet finds them.
struct TriggerContacts : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self;
    Collider* trigger;
    std::vector<Collider*> found;

    TriggerContacts(const btCollisionObject* o, Collider* t) : self(o), trigger(t) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object == self || IsTriggerObject(object)) return false;
        GameObject* owner = OwnerObject(object);
        return owner && owner != trigger->gameObject();
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int indexA,
                             const btCollisionObjectWrapper* b, int, int indexB) override {
        if (point.getDistance() >= 0) return 0;  // near, not overlapping
        bool selfIsA = a->getCollisionObject() == self;
        const btCollisionObjectWrapper* other = selfIsA ? b : a;
        Collider* c = PhysicsWorld::ColliderOf(other->getCollisionObject(), other->getCollisionShape(),
                                               selfIsA ? indexB : indexA);
        if (c && c != trigger && !PhysicsWorld::SameOwner(*trigger, *c) &&
            std::find(found.begin(), found.end(), c) == found.end())
            found.push_back(c);
        return 0;
    }
};

// The deepest overlap with each solid object, as a push that moves the character out of it.
struct Penetrations : btCollisionWorld::ContactResultCallback {
    const Collider& self;
    const btCollisionObject* selfObject;
    std::vector<std::pair<const btCollisionObject*, btVector3>> pushes;

    Penetrations(const Collider& c, const btCollisionObject* o) : self(c), selfObject(o) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return SolidOtherThan(self, selfObject, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        float depth = -point.getDistance();
        if (depth <= 0) return 0;
        bool selfIsA = a->getCollisionObject() == selfObject;
        // The normal points from B towards A.
        btVector3 push = (selfIsA ? point.m_normalWorldOnB : -point.m_normalWorldOnB) * depth;
        const btCollisionObject* other = selfIsA ? b->getCollisionObject() : a->getCollisionObject();
        for (auto& [object, deepest] : pushes) {
            if (object != other) continue;
            if (push.length2() > deepest.length2()) deepest = push;
            return 0;
        }
        pushes.emplace_back(other, push);
        return 0;
    }
};

}  // namespace

// ---------------------------------------------------------------- shapes

ShapePose PoseOf(const Transform& transform, const ColliderShape& shape) {
    ShapePose pose;
    Vector3 lossy = transform.lossyScale();
    pose.scale = glm::abs(lossy);
    if (shape.upright) {
        pose.origin = transform.position() + shape.center * lossy;
    } else {
        pose.origin = transform.TransformPoint(shape.center);
        pose.rotation = transform.rotation();
    }
    return pose;
}

ScaledShape Scale(const ColliderShape& shape, Vector3 scale) {
    ScaledShape s;
    switch (shape.kind) {
        case ColliderShape::Kind::Box:
            s.halfExtents = shape.size * scale * 0.5f;
            break;
        case ColliderShape::Kind::Sphere:
            s.radius = shape.radius * std::max({scale.x, scale.y, scale.z});
            break;
        case ColliderShape::Kind::Capsule:
            s.radius = shape.radius * std::max(scale.x, scale.z);
            s.cylinder = std::max(0.0f, shape.height * scale.y - 2 * s.radius);
            break;
        case ColliderShape::Kind::Mesh:
        case ColliderShape::Kind::Convex:
            break;  // the points are scaled one by one
    }
    return s;
}

// ---------------------------------------------------------------- world

constexpr int kManifoldPoolSize = 128;

PhysicsWorld::PhysicsWorld() : runtime_(&Runtime::Current()) {
    // Bullet's default pools hold 4096 contact manifolds and algorithms, over 3 MB written at once;
    // a world of a few dozen colliders needs far fewer, and past the pool Bullet takes the heap.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kManifoldPoolSize;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kManifoldPoolSize;
    configuration_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(configuration_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       configuration_.get());
    world_->setGravity(ToBt(gravity_));
    // Bounds are brought up to date for what moves on its own (bodies awake, characters and
    // triggers); scenery at rest keeps its bounds until the sync moves or reshapes it, which
    // updates them there. A level's hundreds of still colliders then cost a step nothing.
    world_->setForceUpdateAllAabbs(false);
    hook_ = runtime_->AddHook(FramePhase::FixedStep, [this] { Step(runtime_->clock().fixedDeltaTime()); });
    // The shapes of a loaded scene are part of its load, not of its first frame.
    loadedHook_ = runtime_->sceneLoaded.Add([this](SceneHandle, LoadSceneMode) { Sync(); });
}

PhysicsWorld::~PhysicsWorld() {
    runtime_->RemoveHook(FramePhase::FixedStep, hook_);
    runtime_->sceneLoaded.Remove(loadedHook_);
    // Components normally leave before the world goes; let any that did not forget it.
    for (auto& b : bodies_) {
        TearDownBody(*b);
        b->rigidbody->proxy_ = nullptr;
        b->rigidbody->world_ = nullptr;
    }
    for (auto& p : colliders_) {
        RemoveObject(*p);
        p->collider->proxy_ = nullptr;
        p->collider->world_ = nullptr;
    }
    bodies_.clear();
    colliders_.clear();
}

PhysicsWorld& PhysicsWorld::Current() {
    return Runtime::Current().Service<PhysicsWorld>();
}

ColliderProxy::Role PhysicsWorld::RoleOf(const ColliderProxy& p) {
    if (p.character) return ColliderProxy::Role::Character;
    return p.collider->isTrigger ? ColliderProxy::Role::Trigger : ColliderProxy::Role::Solid;
}

void PhysicsWorld::Add(Collider& c) {
    if (c.proxy_) return;
    std::unique_ptr<ColliderProxy> p =
        c.keptProxy_ ? std::move(c.keptProxy_) : std::make_unique<ColliderProxy>();
    p->collider = &c;
    p->character = dynamic_cast<const CharacterController*>(&c) != nullptr;
    p->role = RoleOf(*p);
    c.proxy_ = p.get();
    c.world_ = this;
    colliders_.push_back(std::move(p));
    membershipDirty_ = true;
}

void PhysicsWorld::Remove(Collider& c, bool notify) {
    ColliderProxy* p = c.proxy_;
    if (!p || c.world_ != this) return;
    if (BodyProxy* b = p->body) {
        std::erase(b->parts, p);
        TearDownBody(*b);
        b->dirty = true;
    }
    RemoveObject(*p);
    c.proxy_ = nullptr;
    c.world_ = nullptr;
    // The record goes back to the collider, emptied (its Bullet objects freed), for its next Add.
    auto owned = std::find_if(colliders_.begin(), colliders_.end(), [&](auto& o) { return o.get() == p; });
    if (owned != colliders_.end()) {
        **owned = ColliderProxy{};
        c.keptProxy_ = std::move(*owned);
        colliders_.erase(owned);
    }
    membershipDirty_ = true;
    EndPairsOf(c, notify);
}

void PhysicsWorld::Add(Rigidbody& r) {
    if (r.proxy_) return;
    auto b = std::make_unique<BodyProxy>();
    b->rigidbody = &r;
    r.proxy_ = b.get();
    r.world_ = this;
    bodies_.push_back(std::move(b));
    membershipDirty_ = true;
}

void PhysicsWorld::Remove(Rigidbody& r) {
    BodyProxy* b = r.proxy_;
    if (!b || r.world_ != this) return;
    TearDownBody(*b);
    for (ColliderProxy* part : b->parts) part->body = nullptr;
    r.proxy_ = nullptr;
    r.world_ = nullptr;
    std::erase_if(bodies_, [&](auto& owned) { return owned.get() == b; });
    membershipDirty_ = true;
}

void PhysicsWorld::SetGravity(Vector3 gravity) {
    gravity_ = gravity;
    world_->setGravity(ToBt(gravity));  // also reaches every body that uses gravity
    for (auto& b : bodies_)
        if (b->body) b->body->activate(true);
}

// ---------------------------------------------------------------- sync

void PhysicsWorld::Sync() {
    // Taking the scene in only reads poses: each transform's chain is checked once.
    Transform::ReadOnlyScope reading;
    SyncMembership();
    SyncPlacement();
}

void PhysicsWorld::SyncMembership() {
    bool movers = false;
    // Proxies and colliders are heap blocks of their own: ask for them ahead, each link when the
    // one before it is there (see engine/core/Prefetch.h). The loop does little per collider, so
    // it asks further ahead than the passes that do more.
    constexpr std::size_t kStep = 16;
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        if (i + 2 * kStep < colliders_.size()) Prefetch(colliders_[i + 2 * kStep].get());
        if (i + kStep < colliders_.size()) Prefetch(&colliders_[i + kStep]->collider->isTrigger);
        auto& p = colliders_[i];
        ColliderProxy::Role role = RoleOf(*p);
        movers = movers || role != ColliderProxy::Role::Solid;
        if (role == p->role) continue;
        if (BodyProxy* b = p->body) {
            std::erase(b->parts, p.get());
            TearDownBody(*b);
            b->dirty = true;
            p->body = nullptr;
        }
        RemoveObject(*p);
        p->role = role;
        membershipDirty_ = true;
    }
    for (auto& b : bodies_) {
        std::string problem = b->rigidbody->Problem();
        Report(b->reportedProblem, problem, *b->rigidbody);
        bool valid = problem.empty();
        if (valid == b->valid) continue;
        b->valid = valid;
        if (!valid) TearDownBody(*b);
        membershipDirty_ = true;
    }
    if (membershipDirty_) RefreshMembership();
    simulated_ = movers || !bodies_.empty();
}

void PhysicsWorld::SyncPlacement() {
    // A standalone collider already in the world is placed while its transform is at hand; one
    // that joins the world waits until the bodies are in, so that objects join in the same order
    // as ever (Bullet's solver visits them in that order).
    bool joining = false;
    ForEachAhead(
        colliders_, [](const std::unique_ptr<ColliderProxy>& p) -> const Component* { return p->collider; },
        [](const std::unique_ptr<ColliderProxy>& p) { p->collider->PrefetchShapeInputs(); },
        [&](std::unique_ptr<ColliderProxy>& p) {
            RefreshShape(*p);
            if (p->body) return;
            if (p->inWorld)
                PlaceStandalone(*p);
            else
                joining = joining || p->shape;
        });
    for (auto& b : bodies_) RefreshBody(*b);
    if (joining)
        for (auto& p : colliders_)
            if (!p->body && !p->inWorld) PlaceStandalone(*p);
}

void PhysicsWorld::RefreshMembership() {
    membershipDirty_ = false;
    for (auto& p : colliders_) {
        BodyProxy* want = nullptr;
        if (p->role == ColliderProxy::Role::Solid)
            if (auto* rb = p->collider->gameObject()->GetComponent<Rigidbody>();
                rb && rb->proxy_ && rb->world_ == this && rb->proxy_->valid)
                want = rb->proxy_;
        if (want == p->body) continue;
        if (BodyProxy* old = p->body) {
            std::erase(old->parts, p.get());
            TearDownBody(*old);
            old->dirty = true;
        } else {
            RemoveObject(*p);
        }
        p->body = want;
        if (want) {
            want->parts.push_back(p.get());
            TearDownBody(*want);
            want->dirty = true;
        }
    }
}

void PhysicsWorld::RefreshShape(ColliderProxy& p) {
    Collider& c = *p.collider;
    // Most colliders in most steps: the shape as built, at the scale it was built for.
    if (p.shape && c.Unchanged(p.builtShape) && glm::abs(c.transform()->lossyScale()) == p.builtScale) return;
    ColliderShape shape = c.shape();
    std::string problem = c.ProblemWith(shape);
    Report(p.reportedProblem, problem, c);
    if (!problem.empty()) {
        if (!p.shape) return;
        if (BodyProxy* b = p.body) {
            TearDownBody(*b);
            b->dirty = true;
        }
        RemoveObject(p);
        p.shape.reset();
        p.placedVersion = 0;
        return;
    }
    Vector3 scale = glm::abs(c.transform()->lossyScale());
    if (p.shape && SameShape(shape, p.builtShape) && scale == p.builtScale) return;
    // A triangle mesh of its own (no body) that only changed scale, as an animated worker's parts
    // do in every frame of a stretch: its corners move in place, and the world takes its new
    // bounds and forgets the contacts it had, instead of a shape built anew each frame.
    if (p.shape && !p.body && shape.kind == ColliderShape::Kind::Mesh && SameShape(shape, p.builtShape)) {
        static_cast<OwnedTriangleMeshShape&>(*p.shape).Rescale(shape, scale);
        p.builtScale = scale;
        if (p.inWorld) {
            world_->updateSingleAabb(p.object.get());
            if (btBroadphaseProxy* proxy = p.object->getBroadphaseHandle())
                world_->getPairCache()->cleanProxyFromPairs(proxy, world_->getDispatcher());
        }
        return;
    }
    if (BodyProxy* b = p.body) {
        TearDownBody(*b);
        b->dirty = true;
    }
    // Bullet caches per-pair algorithms by shape: an object changes shape only outside the world.
    RemoveObject(p);
    p.shape = MakeShape(shape, scale);
    p.shape->setUserPointer(&p);
    p.builtShape = shape;
    p.builtScale = scale;
    p.placedVersion = 0;  // the pose depends on the shape's centre
}

void PhysicsWorld::AddObject(ColliderProxy& p) {
    if (p.inWorld || !p.shape) return;
    if (!p.object) {
        p.object = std::make_unique<btCollisionObject>();
        p.object->setUserPointer(&p);
        p.object->setUserIndex(kColliderTag);
    }
    p.object->setCollisionShape(p.shape.get());
    int flags = p.object->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    switch (p.role) {
        case ColliderProxy::Role::Solid:
            // At rest, as Bullet keeps a static body: only what is awake tests itself against it.
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            p.object->forceActivationState(ISLAND_SLEEPING);
            break;
        case ColliderProxy::Role::Trigger:
            // Awake, so that it finds what it overlaps, scenery included.
            flags |= btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
            p.object->forceActivationState(ACTIVE_TAG);
            break;
        case ColliderProxy::Role::Character:
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            p.object->forceActivationState(DISABLE_DEACTIVATION);
            break;
    }
    p.object->setCollisionFlags(flags);
    int group = 0, mask = 0;
    FiltersFor(p.role, group, mask);
    world_->addCollisionObject(p.object.get(), group, mask);
    // Bounds with the margin for contacts that a step's update would give them (an object at rest
    // gets no other).
    world_->updateSingleAabb(p.object.get());
    p.inWorld = true;
}

void PhysicsWorld::RemoveObject(ColliderProxy& p) {
    if (!p.inWorld) return;
    world_->removeCollisionObject(p.object.get());
    p.inWorld = false;
}

void PhysicsWorld::PlaceStandalone(ColliderProxy& p) {
    if (!p.shape) return;
    const Transform& t = *p.collider->transform();
    // Nothing to do while the world pose and the shape are those it was placed with. A
    // character's object is also moved by its controller's sweeps, so it is compared each time.
    const std::uint64_t version = t.worldVersion();
    if (p.inWorld && !p.character && version == p.placedVersion) return;
    p.placedVersion = version;
    ShapePose pose = PoseOf(t, p.builtShape);
    btTransform placed = ToBt(pose.origin, pose.rotation);
    if (!p.inWorld) {
        if (!p.object) {
            p.object = std::make_unique<btCollisionObject>();
            p.object->setUserPointer(&p);
            p.object->setUserIndex(kColliderTag);
        }
        p.object->setWorldTransform(placed);
        AddObject(p);
        return;
    }
    const btTransform& current = p.object->getWorldTransform();
    if (current.getOrigin() == placed.getOrigin() && current.getBasis() == placed.getBasis()) return;
    p.object->setWorldTransform(placed);
    world_->updateSingleAabb(p.object.get());
}

void PhysicsWorld::RefreshBody(BodyProxy& b) {
    if (!b.valid) return;
    Rigidbody& rb = *b.rigidbody;
    if (b.body && (b.dirty || rb.mass != b.builtMass || rb.isKinematic != b.builtKinematic)) TearDownBody(b);
    if (!b.body) {
        BuildBody(b);
        return;
    }
    btRigidBody& body = *b.body;
    Transform& t = *rb.transform();
    Vector3 position = t.position();
    Quaternion rotation = t.rotation();
    if (position != b.writtenPosition || rotation != b.writtenRotation) {
        body.setWorldTransform(ToBt(position, rotation));
        // A kinematic body's velocity comes from its last two poses; a simulated one is teleported.
        if (!b.builtKinematic) {
            body.setInterpolationWorldTransform(body.getWorldTransform());
            body.activate(true);
        }
        world_->updateSingleAabb(&body);
        b.writtenPosition = position;
        b.writtenRotation = rotation;
    }
    if (!b.builtKinematic) {
        bool gravityOff = (body.getFlags() & BT_DISABLE_WORLD_GRAVITY) != 0;
        if (gravityOff == rb.useGravity) {
            body.setFlags(rb.useGravity ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                                        : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(rb.useGravity ? ToBt(gravity_) : btVector3(0, 0, 0));
            body.activate(true);
        }
        // Bullet scales velocity by (1 - damping) per second; drag is an exponential rate.
        body.setDamping(1 - std::exp(-rb.drag), 1 - std::exp(-rb.angularDrag));
    }
}

void PhysicsWorld::BuildBody(BodyProxy& b) {
    Rigidbody& rb = *b.rigidbody;
    Transform& t = *rb.transform();
    b.compound = std::make_unique<btCompoundShape>(true, int(b.parts.size()));
    b.children.clear();
    Vector3 scale = t.lossyScale();
    for (ColliderProxy* part : b.parts) {
        if (!part->shape) continue;
        btTransform local;
        local.setIdentity();
        local.setOrigin(ToBt(part->builtShape.center * scale));
        b.compound->addChildShape(local, part->shape.get());
        b.children.push_back(part);
    }
    float mass = rb.isKinematic ? 0.0f : rb.mass;
    btVector3 inertia(0, 0, 0);
    if (mass > 0 && b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.compound.get(), inertia);
    info.m_startWorldTransform = ToBt(t.position(), t.rotation());
    info.m_linearDamping = 1 - std::exp(-rb.drag);
    info.m_angularDamping = 1 - std::exp(-rb.angularDrag);
    b.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *b.body;
    body.setUserPointer(&b);
    body.setUserIndex(kBodyTag);
    if (rb.isKinematic) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setActivationState(DISABLE_DEACTIVATION);
    } else if (!rb.useGravity) {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    world_->addRigidBody(&body);
    if (!rb.isKinematic) {
        body.setLinearVelocity(ToBt(rb.velocity_));
        body.setAngularVelocity(ToBt(rb.angularVelocity_));
    }
    b.builtMass = rb.mass;
    b.builtKinematic = rb.isKinematic;
    b.writtenPosition = t.position();
    b.writtenRotation = t.rotation();
    b.dirty = false;
}

void PhysicsWorld::TearDownBody(BodyProxy& b) {
    if (!b.body) return;
    if (!b.builtKinematic) {
        b.rigidbody->velocity_ = FromBt(b.body->getLinearVelocity());
        b.rigidbody->angularVelocity_ = FromBt(b.body->getAngularVelocity());
    }
    world_->removeRigidBody(b.body.get());
    b.body.reset();
    b.compound.reset();
    b.children.clear();
}

void PhysicsWorld::Report(std::string& reported, const std::string& problem, const Component& c) {
    if (problem == reported) return;
    reported = problem;
    if (problem.empty()) return;
    Log::Info("Physics: " + c.gameObject()->Path() + " (" + ShortTypeName(c) + "): " + problem +
              "; it takes no part in physics until this is fixed");
}

// ---------------------------------------------------------------- step

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0)) return;
    SyncMembership();
    // A world of solid colliders alone (no body, trigger or character, and no overlap left to
    // end) has nothing that a step moves or reports: what they are and where they stand matters
    // only to the queries, which bring the world up to date first. Their shapes and poses are
    // not gone through then, which in a level of hundreds of colliders was most of a step.
    // Membership is: a collider made a trigger takes part in this very step.
    if (!simulated_ && pairs_.empty()) return;
    {
        Transform::ReadOnlyScope reading;
        SyncPlacement();
    }
    for (auto& b : bodies_) {
        Rigidbody& rb = *b->rigidbody;
        if (b->body && !b->builtKinematic) {
            if (rb.pendingForce_ != Vector3(0)) b->body->applyCentralForce(ToBt(rb.pendingForce_));
            if (rb.pendingImpulse_ != Vector3(0)) b->body->applyCentralImpulse(ToBt(rb.pendingImpulse_));
            if (rb.pendingForce_ != Vector3(0) || rb.pendingImpulse_ != Vector3(0)) b->body->activate(true);
        }
        rb.pendingForce_ = rb.pendingImpulse_ = Vector3(0);
    }
    world_->stepSimulation(dt, 0);
    for (auto& b : bodies_) {
        if (!b->body || b->builtKinematic) continue;
        Rigidbody& rb = *b->rigidbody;
        Transform& t = *rb.transform();
        const btTransform& pose = b->body->getWorldTransform();
        t.SetPosition(FromBt(pose.getOrigin()));
        t.SetRotation(FromBt(pose.getRotation()));
        // Read back what the transform holds, so that only a real move counts as a teleport.
        b->writtenPosition = t.position();
        b->writtenRotation = t.rotation();
        rb.velocity_ = FromBt(b->body->getLinearVelocity());
        rb.angularVelocity_ = FromBt(b->body->getAngularVelocity());
    }
    for (auto& p : colliders_)
        if (!p->body) PlaceStandalone(*p);  // triggers riding on bodies
    UpdateTriggers();
}

// ---------------------------------------------------------------- triggers

void PhysicsWorld::UpdateTriggers() {
    std::vector<TriggerPair> now;
    for (auto& p : colliders_) {
        if (p->role != ColliderProxy::Role::Trigger || !p->inWorld) continue;
        TriggerContacts contacts(p->object.get(), p->collider);
        world_->contactTest(p->object.get(), contacts);
        for (Collider* other : contacts.found)
            now.push_back({Ref(p->collider), Ref(other), p->collider, other});
    }
    auto holds = [](const std::vector<TriggerPair>& list, const TriggerPair& pair) {
        return std::any_of(list.begin(), list.end(), [&](const TriggerPair& q) {
            return q.triggerKey == pair.triggerKey && q.otherKey == pair.otherKey;
        });
    };
    std::vector<TriggerPair> exits, enters;
    for (auto& pair : pairs_)
        if (!holds(now, pair)) exits.push_back(pair);
    for (auto& pair : now)
        if (!holds(pairs_, pair)) enters.push_back(pair);
    pairs_ = std::move(now);

    // Handlers may move, deactivate or destroy things; each call checks that both sides remain.
    for (auto& pair : exits)
        if (pair.trigger && pair.other) Dispatch(pair, false);
    for (auto& pair : enters)
        if (pair.trigger && pair.other && holds(pairs_, pair)) Dispatch(pair, true);
}

void PhysicsWorld::EndPairsOf(Collider& c, bool notify) {
    std::vector<TriggerPair> ended;
    std::erase_if(pairs_, [&](const TriggerPair& pair) {
        if (pair.triggerKey != &c && pair.otherKey != &c) return false;
        ended.push_back(pair);
        return true;
    });
    if (notify)
        for (auto& pair : ended) Dispatch(pair, false);
}

void PhysicsWorld::Dispatch(const TriggerPair& pair, bool enter) {
    if (!pair.trigger || !pair.other) return;
    Deliver(pair.trigger->gameObject(), *pair.other, enter);
    if (!pair.trigger || !pair.other) return;
    Deliver(pair.other->gameObject(), *pair.trigger, enter);
}

void PhysicsWorld::Deliver(GameObject* target, Collider& argument, bool enter) {
    Ref<GameObject> object(target);
    Ref<Collider> other(&argument);
    std::vector<Ref<Component>> receivers;
    for (auto& c : target->components()) receivers.emplace_back(c.get());
    for (auto& receiver : receivers) {
        // Objects that are inactive or on their way out hear nothing; disabled components do, so
        // that a zone can switch a behaviour on.
        if (!object || !other || object->IsDestroyRequested() || !object->activeInHierarchy()) return;
        Component* c = receiver.get();
        if (!c || c->IsDestroyRequested() || !c->IsAwake()) continue;
        if (enter)
            c->OnTriggerEnter(argument);
        else
            c->OnTriggerExit(argument);
    }
}

// ---------------------------------------------------------------- queries

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* object, const btCollisionShape* shape,
                                   int child) {
    if (shape && shape->getUserPointer())
        return static_cast<ColliderProxy*>(shape->getUserPointer())->collider;
    if (auto* p = ColliderProxyOf(object)) return p->collider;
    if (auto* b = BodyProxyOf(object)) {
        if (child >= 0 && child < int(b->children.size())) return b->children[child]->collider;
        return b->children.empty() ? nullptr : b->children.front()->collider;
    }
    return nullptr;
}

bool PhysicsWorld::SameOwner(const Collider& a, const Collider& b) {
    if (a.gameObject() == b.gameObject()) return true;
    Rigidbody* body = a.attachedRigidbody();
    return body && body == b.attachedRigidbody();
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, QueryTriggers triggers) {
    hit = RaycastHit{};
    float directionLength = glm::length(ray.direction);
    if (!(directionLength > 0) || !(maxDistance > 0)) return false;
    const Vector3 direction = ray.direction / directionLength;
    Sync();
    float length = std::min(maxDistance, kFarDistance);
    btVector3 from = ToBt(ray.origin), to = ToBt(ray.origin + direction * length);
    ClosestRay result(triggers == QueryTriggers::Collide);
    world_->rayTest(from, to, result);
    if (!result.collider) return false;
    hit.collider = result.collider;
    hit.distance = result.m_closestHitFraction * length;
    hit.point = ray.origin + direction * hit.distance;
    Vector3 normal = FromBt(result.normal);
    float n = glm::length(normal);
    hit.normal = n > 0 ? normal / n : -direction;
    return true;
}

// ---------------------------------------------------------------- characters

void PhysicsWorld::PlaceCharacter(ColliderProxy& character, Vector3 center) {
    if (!character.object) return;
    character.object->setWorldTransform(ToBt(center, Quaternion(1, 0, 0, 0)));
    if (character.inWorld) world_->updateSingleAabb(character.object.get());
}

bool PhysicsWorld::Sweep(ColliderProxy& character, Vector3 from, Vector3 to, SweepHit& hit) {
    hit = SweepHit{};
    if (!character.shape || from == to) return false;
    auto* shape = static_cast<btConvexShape*>(character.shape.get());
    btTransform start = ToBt(from, Quaternion(1, 0, 0, 0)), end = ToBt(to, Quaternion(1, 0, 0, 0));
    ClosestSweep result(*character.collider, character.object.get(), start.getOrigin(), end.getOrigin());
    world_->convexSweepTest(shape, start, end, result);
    if (!result.hasHit()) return false;
    hit.fraction = result.m_closestHitFraction;
    Vector3 normal = FromBt(result.m_hitNormalWorld);
    float n = glm::length(normal);
    hit.normal = n > 0 ? normal / n : Vector3(0);
    hit.point = FromBt(result.m_hitPointWorld);
    return true;
}

Vector3 PhysicsWorld::Depenetration(ColliderProxy& character, Vector3 center) {
    if (!character.inWorld) return Vector3(0);
    PlaceCharacter(character, center);
    Penetrations found(*character.collider, character.object.get());
    world_->contactTest(character.object.get(), found);
    btVector3 total(0, 0, 0);
    for (auto& [object, push] : found.pushes) total += push;
    return FromBt(total);
}

bool PhysicsWorld::SurfaceNormal(ColliderProxy& character, Vector3 from, Vector3 to, Vector3& normal) {
    SolidRay result(*character.collider, character.object.get(), ToBt(from), ToBt(to));
    world_->rayTest(result.m_rayFromWorld, result.m_rayToWorld, result);
    if (!result.hasHit()) return false;
    normal = glm::normalize(FromBt(result.m_hitNormalWorld));
    return true;
}

// ---------------------------------------------------------------- field checks

bool IsNonNegative(float v) {
    return v >= 0 && std::isfinite(v);
}

namespace {
std::string Number(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}
}  // namespace

std::string FieldProblem(const char* field, float value, const char* expected) {
    return std::string("field \"") + field + "\" is " + Number(value) + "; expected " + expected;
}

std::string FieldProblem(const char* field, Vector3 value, const char* expected) {
    return std::string("field \"") + field + "\" is (" + Number(value.x) + ", " + Number(value.y) + ", " +
           Number(value.z) + "); expected " + expected;
}

}  // namespace Engine

#include "engine/physics/MeshCollider.h"

#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/MeshRenderer.h"

namespace Engine {
namespace {

// The copies of each mesh's geometry as of its version, shared by every collider shaped by it (a
// cubicle is a handful of primitives): a collider first enabled mid-level finds them made.
struct SharedGeometry {
    std::shared_ptr<const LifeFlag> life;
    unsigned version = 0;
    std::weak_ptr<const std::vector<Vector3>> points;
    std::weak_ptr<const std::vector<std::uint32_t>> triangles;
};

std::unordered_map<const Mesh*, SharedGeometry>& Geometries() {
    static std::unordered_map<const Mesh*, SharedGeometry> geometries;
    return geometries;
}

}  // namespace

ColliderShape MeshCollider::shape() const {
    ColliderShape s;
    s.kind = convex ? ColliderShape::Kind::Convex : ColliderShape::Kind::Mesh;
    MeshRenderer* renderer = renderer_.get();
    if (!renderer || renderer->IsDestroyRequested()) {
        renderer = gameObject()->GetComponent<MeshRenderer>();
        renderer_ = Ref<MeshRenderer>(renderer);
    }
    std::shared_ptr<const Mesh> mesh = renderer ? renderer->mesh() : nullptr;
    if (!mesh || mesh->vertices.empty() || mesh->triangles.size() < 3) return s;
    if (mesh.get() != builtFrom_ || mesh->version() != builtVersion_ || !points_) {
        SharedGeometry& shared = Geometries()[mesh.get()];
        points_ = shared.points.lock();
        triangles_ = shared.triangles.lock();
        // Another mesh at a freed one's address, a changed mesh, or copies nobody holds anymore.
        if (shared.life != mesh->Life() || shared.version != mesh->version() || !points_ || !triangles_) {
            points_ = std::make_shared<const std::vector<Vector3>>(mesh->vertices);
            triangles_ = std::make_shared<const std::vector<std::uint32_t>>(mesh->triangles);
            shared = {mesh->Life(), mesh->version(), points_, triangles_};
        }
        builtFrom_ = mesh.get();
        builtVersion_ = mesh->version();
    }
    s.points = points_;
    s.triangles = triangles_;
    return s;
}

void MeshCollider::PrefetchShapeInputs() const {
    renderer_.PrefetchTarget();
}

bool MeshCollider::Unchanged(const ColliderShape& built) const {
    // shape() would take its copies as they are: the same renderer, its mesh at the version copied.
    const MeshRenderer* renderer = renderer_.get();
    if (!renderer || renderer->IsDestroyRequested() || !points_) return false;
    const Mesh* mesh = renderer->drawnMesh();
    if (!mesh || mesh != builtFrom_ || mesh->version() != builtVersion_) return false;
    // The rest of what shape() writes: its kind and otherwise the plain shape's fields.
    ColliderShape plain;
    plain.kind = convex ? ColliderShape::Kind::Convex : ColliderShape::Kind::Mesh;
    return built.points == points_ && built.triangles == triangles_ && built.kind == plain.kind &&
           built.center == plain.center && built.size == plain.size && built.radius == plain.radius &&
           built.height == plain.height && built.upright == plain.upright;
}

}  // namespace Engine

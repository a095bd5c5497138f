#include "engine/physics/MeshCollider.h"

#include "engine/core/GameObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/MeshRenderer.h"

namespace Engine {

ColliderShape MeshCollider::shape() const {
    ColliderShape s;
    s.kind = convex ? ColliderShape::Kind::Convex : ColliderShape::Kind::Mesh;
    auto* renderer = gameObject()->GetComponent<MeshRenderer>();
    std::shared_ptr<const Mesh> mesh = renderer ? renderer->mesh() : nullptr;
    if (!mesh || mesh->vertices.empty() || mesh->triangles.size() < 3) return s;
    if (mesh.get() != builtFrom_ || mesh->version() != builtVersion_ || !points_) {
        points_ = std::make_shared<const std::vector<Vector3>>(mesh->vertices);
        triangles_ = std::make_shared<const std::vector<std::uint32_t>>(mesh->triangles);
        builtFrom_ = mesh.get();
        builtVersion_ = mesh->version();
    }
    s.points = points_;
    s.triangles = triangles_;
    return s;
}

}  // namespace Engine

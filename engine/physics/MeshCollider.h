// MeshCollider: a collider shaped exactly like what its object draws: the triangles of the mesh
// of the MeshRenderer on the same object, scaled and turned with the object. A ray that hits it
// hits a drawn pixel, whatever the shape (flat quads included), which is what taps on scenery
// need. It is for static scenery and queries: it does not shape a Rigidbody, unless `convex`. Without a
// renderer (or with an empty mesh) the collider reports the problem once and stays out of the world.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"

namespace Engine {

class Mesh;
class MeshRenderer;

class MeshCollider : public Collider {
  public:
    // Take the convex hull of the mesh's corners instead of its triangles: a solid that can shape a
    // Rigidbody (a falling shard), at the price of filling in any hollows.
    bool convex = false;

    ColliderShape shape() const override;
    bool Unchanged(const ColliderShape& built) const override;
    void PrefetchShapeInputs() const override;

    static void Describe(Fields<MeshCollider>& f) {
        f.Include<Collider>();
        f("convex", &MeshCollider::convex);
    }

  private:
    // The renderer shape() found: components join an object at its end and a destroyed one stays
    // gone, so it remains the object's first renderer until it is destroyed.
    mutable Ref<MeshRenderer> renderer_;
    // The mesh's geometry, copied again only when the renderer's mesh or its geometry changes.
    mutable std::shared_ptr<const std::vector<Vector3>> points_;
    mutable std::shared_ptr<const std::vector<std::uint32_t>> triangles_;
    mutable const Mesh* builtFrom_ = nullptr;
    mutable unsigned builtVersion_ = 0;
};

}  // namespace Engine

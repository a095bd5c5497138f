// Mesh: triangle geometry for MeshRenderer, and the built-in primitives.
//
// Primitives are flat-shaded (every face has its own vertices and one normal), sized like the
// usual engine primitives: Cube 1x1x1, Quad 1x1 in the XY plane facing +Z, Plane 10x10 in the XZ
// plane facing +Y, Cylinder of radius 0.5 and height 2 along Y, Sphere of radius 0.5. All are
// centred on the origin. Texture coordinates run 0..1 with (0, 0) at the bottom-left.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/reflect/Asset.h"

namespace Engine {

enum class PrimitiveType { None, Cube, Quad, Plane, Cylinder, Sphere };

class Mesh : public Asset {
  public:
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;          // one per vertex
    std::vector<Vector2> uv;               // one per vertex; may be empty
    std::vector<std::uint32_t> triangles;  // three indices per triangle, counter-clockwise = front

    // Call after changing the arrays so that renderers upload the new geometry.
    void MarkChanged() { ++version_; }
    unsigned version() const { return version_; }

    // Shared, immutable primitive meshes (null for PrimitiveType::None).
    static const std::shared_ptr<const Mesh>& Primitive(PrimitiveType type);

  private:
    unsigned version_ = 1;
};

}  // namespace Engine

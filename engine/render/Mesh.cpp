/*
 * Builds the five primitive meshes in code, once, and shares them between callers. The Make
 * functions give corner points and a rough outward direction to FlatBuilder, which works out the
 * exact normal, turns corners round if they wind the wrong way, and appends vertices and indices.
 * Callers need not care about winding, only that the outward direction lies on the right side of
 * the face.
 */
#include "engine/render/Mesh.h"

#include <cmath>

namespace Engine {
namespace {

constexpr float kPi = 3.14159265358979f;

// Collects flat faces: every face gets its own vertices so that it shades with one normal.
struct FlatBuilder {
    Mesh& mesh;

    // A triangle whose front faces the side `outward` points to.
    void Triangle(Vector3 a, Vector3 b, Vector3 c, Vector2 ua, Vector2 ub, Vector2 uc, Vector3 outward) {
        Vector3 n = glm::cross(b - a, c - a);
        // A negative dot means the corners run clockwise seen from the outward side. Swapping b
        // and c, with their texture coordinates, turns the front round, and n is negated to match.
        if (glm::dot(n, outward) < 0) {
            std::swap(b, c);
            std::swap(ub, uc);
            n = -n;
        }
        float len = glm::length(n);
        // Corners without area give a zero cross product; dividing by its length would put NaN in
        // the normals, so the outward direction is used.
        n = len > 0 ? n / len : glm::normalize(outward);
        auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        for (auto [p, t] : {std::pair{a, ua}, std::pair{b, ub}, std::pair{c, uc}}) {
            mesh.vertices.push_back(p);
            mesh.normals.push_back(n);
            mesh.uv.push_back(t);
        }
        mesh.triangles.insert(mesh.triangles.end(), {base, base + 1, base + 2});
    }
    // A planar quad a-b-c-d (in order around its edge) facing `outward`.
    void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 outward, Vector2 uvMin = {0, 0},
              Vector2 uvMax = {1, 1}) {
        // Only a, b and c set the normal, so d must lie in their plane.
        Vector3 n = glm::cross(b - a, c - a);
        if (glm::dot(n, outward) < 0) {
            // Swapping the opposite corners b and d reverses the winding and keeps the order
            // around the edge; swapping b and c would make the sides cross.
            std::swap(b, d);
            n = -n;
        }
        float len = glm::length(n);
        n = len > 0 ? n / len : glm::normalize(outward);
        auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        Vector2 uvs[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
        Vector3 ps[4] = {a, b, c, d};
        for (int i = 0; i < 4; ++i) {
            mesh.vertices.push_back(ps[i]);
            mesh.normals.push_back(n);
            mesh.uv.push_back(uvs[i]);
        }
        // Both triangles share the a-c diagonal: base 8 gives 8, 9, 10 and 8, 10, 11.
        mesh.triangles.insert(mesh.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
};

std::shared_ptr<Mesh> MakeCube() {
    auto m = std::make_shared<Mesh>();
    FlatBuilder b{*m};
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            Vector3 n(0);
            n[axis] = sign;
            Vector3 u(0), v(0);
            // u x v is the positive axis: axis 0 has u = y and v = z, facing +x. Faces with sign
            // -1 come out reversed and rely on Quad to turn them.
            u[(axis + 1) % 3] = 1;
            v[(axis + 2) % 3] = 1;
            Vector3 c = n * h;
            b.Quad(c - u * h - v * h, c + u * h - v * h, c + u * h + v * h, c - u * h + v * h, n);
        }
    }
    return m;
}

std::shared_ptr<Mesh> MakeQuad() {
    auto m = std::make_shared<Mesh>();
    FlatBuilder b{*m};
    b.Quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1});
    return m;
}

std::shared_ptr<Mesh> MakePlane() {
    auto m = std::make_shared<Mesh>();
    FlatBuilder b{*m};
    // Ten by ten cells, like the usual engine plane, so that vertex lighting would also work.
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            float x0 = -5.0f + i, z0 = -5.0f + j;
            b.Quad({x0, 0, z0 + 1}, {x0 + 1, 0, z0 + 1}, {x0 + 1, 0, z0}, {x0, 0, z0}, {0, 1, 0},
                   {i / 10.0f, j / 10.0f}, {(i + 1) / 10.0f, (j + 1) / 10.0f});
        }
    return m;
}

std::shared_ptr<Mesh> MakeCylinder() {
    auto m = std::make_shared<Mesh>();
    FlatBuilder b{*m};
    const int sides = 24;
    const float r = 0.5f, h = 1.0f;
    for (int i = 0; i < sides; ++i) {
        float a0 = 2 * kPi * i / sides, a1 = 2 * kPi * (i + 1) / sides, am = (a0 + a1) / 2;
        Vector3 p0(r * std::cos(a0), 0, r * std::sin(a0)), p1(r * std::cos(a1), 0, r * std::sin(a1));
        // The middle angle of the 15-degree side points straight out of its flat panel.
        Vector3 out(std::cos(am), 0, std::sin(am));
        b.Quad(p0 + Vector3(0, -h, 0), p1 + Vector3(0, -h, 0), p1 + Vector3(0, h, 0), p0 + Vector3(0, h, 0),
               out, {float(i) / sides, 0}, {float(i + 1) / sides, 1});
        Vector2 c(0.5f, 0.5f);
        Vector2 u0 = c + Vector2(std::cos(a0), std::sin(a0)) * 0.5f;
        Vector2 u1 = c + Vector2(std::cos(a1), std::sin(a1)) * 0.5f;
        // Both caps list their points in the same order; the opposite outward directions make
        // Triangle swap the top one only.
        b.Triangle({0, h, 0}, p0 + Vector3(0, h, 0), p1 + Vector3(0, h, 0), c, u0, u1, {0, 1, 0});
        b.Triangle({0, -h, 0}, p0 + Vector3(0, -h, 0), p1 + Vector3(0, -h, 0), c, u0, u1, {0, -1, 0});
    }
    return m;
}

std::shared_ptr<Mesh> MakeSphere() {
    auto m = std::make_shared<Mesh>();
    FlatBuilder b{*m};
    const int rings = 10, segments = 16;
    const float r = 0.5f;
    auto point = [&](int ring, int seg) {
        float theta = kPi * ring / rings;  // from the top
        float phi = 2 * kPi * seg / segments;
        return Vector3(r * std::sin(theta) * std::cos(phi), r * std::cos(theta),
                       r * std::sin(theta) * std::sin(phi));
    };
    auto uvOf = [&](int ring, int seg) { return Vector2(float(seg) / segments, 1.0f - float(ring) / rings); };
    for (int ring = 0; ring < rings; ++ring)
        for (int seg = 0; seg < segments; ++seg) {
            Vector3 a = point(ring, seg), bq = point(ring, seg + 1);
            Vector3 c = point(ring + 1, seg + 1), d = point(ring + 1, seg);
            // The sphere is centred on the origin, so the sum of the corners points away from its
            // centre.
            Vector3 out = glm::normalize(a + bq + c + d);
            // At the poles two corners of a cell coincide: a and bq at ring 0, c and d at ring 9.
            // One triangle replaces the quad there, as the quad's other half would have no area.
            if (ring == 0)
                b.Triangle(a, c, d, uvOf(ring, seg), uvOf(ring + 1, seg + 1), uvOf(ring + 1, seg), out);
            else if (ring == rings - 1)
                b.Triangle(a, bq, d, uvOf(ring, seg), uvOf(ring, seg + 1), uvOf(ring + 1, seg), out);
            else
                b.Quad(a, bq, c, d, out, uvOf(ring + 1, seg), uvOf(ring, seg + 1));
        }
    return m;
}

}  // namespace

const std::shared_ptr<const Mesh>& Mesh::Primitive(PrimitiveType type) {
    // All five are built at the first call, whichever type it asks for, and stay for the life of
    // the process, so the returned reference remains valid. none is a null pointer.
    static const std::shared_ptr<const Mesh> cube = MakeCube(), quad = MakeQuad(), plane = MakePlane(),
                                             cylinder = MakeCylinder(), sphere = MakeSphere(), none;
    switch (type) {
        case PrimitiveType::Cube:
            return cube;
        case PrimitiveType::Quad:
            return quad;
        case PrimitiveType::Plane:
            return plane;
        case PrimitiveType::Cylinder:
            return cylinder;
        case PrimitiveType::Sphere:
            return sphere;
        case PrimitiveType::None:
            break;
    }
    return none;
}

}  // namespace Engine

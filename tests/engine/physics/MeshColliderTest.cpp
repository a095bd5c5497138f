// MeshCollider: ray casts hit exactly the drawn triangles of the renderer's mesh, follow the
// object's transform, and a collider without a mesh stays out of the world.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "tests/engine/physics/PhysicsScene.h"

using namespace Engine;

namespace {

bool Hits(Vector3 origin, Vector3 direction, std::string* name = nullptr) {
    RaycastHit hit;
    bool found = Physics::Raycast(Ray{origin, direction}, hit);
    if (found && name) *name = hit.collider->gameObject()->name();
    return found;
}

GameObject* Drawn(PhysicsScene& world, const std::string& name, PrimitiveType mesh, Vector3 position,
                  Vector3 scale) {
    GameObject* object = world.Object(name, position);
    object->transform()->localScale = scale;
    object->AddComponent<MeshRenderer>()->primitive = mesh;
    object->AddComponent<MeshCollider>();
    return object;
}

}  // namespace

TEST(MeshCollider, RaysHitTheDrawnShapeNotItsBox) {
    PhysicsScene world;
    // A squashed sphere: radius 1 across, 0.5 up and down.
    Drawn(world, "Ball", PrimitiveType::Sphere, {0, 0, -10}, {2, 1, 2});
    std::string name;
    EXPECT_TRUE(Hits({0, 0, 0}, {0, 0, -1}, &name));
    EXPECT_EQ(name, "Ball");
    EXPECT_TRUE(Hits({0.9f, 0, 0}, {0, 0, -1})) << "inside the silhouette, near its edge";
    EXPECT_FALSE(Hits({0.8f, 0.45f, 0}, {0, 0, -1})) << "inside the bounding box, outside the sphere";
    EXPECT_FALSE(Hits({0, 0.55f, 0}, {0, 0, -1})) << "above the squashed top";
}

TEST(MeshCollider, AFlatQuadIsHitFromBothSidesAndMovesWithItsObject) {
    PhysicsScene world;
    GameObject* quad = Drawn(world, "Bar", PrimitiveType::Quad, {0, 0, -5}, {2, 1, 1});
    EXPECT_TRUE(Hits({0.9f, 0, 0}, {0, 0, -1}));
    EXPECT_TRUE(Hits({0.9f, 0, -10}, {0, 0, 1})) << "from behind";
    EXPECT_FALSE(Hits({1.1f, 0, 0}, {0, 0, -1}));
    quad->transform()->SetPosition({5, 0, -5});
    EXPECT_FALSE(Hits({0, 0, 0}, {0, 0, -1})) << "the collider follows the transform";
    EXPECT_TRUE(Hits({5, 0, 0}, {0, 0, -1}));
}

TEST(MeshCollider, WithoutARendererItStaysOutOfTheWorldAndSaysWhy) {
    LogCapture log;
    PhysicsScene world;
    world.Object("Bare", {0, 0, -5})->AddComponent<MeshCollider>();
    EXPECT_FALSE(Hits({0, 0, 0}, {0, 0, -1}));
    bool reported = false;
    for (const std::string& line : log.lines)
        reported = reported || (line.find("Bare") != std::string::npos &&
                                line.find("expected a MeshRenderer") != std::string::npos);
    EXPECT_TRUE(reported) << "the log names the object and what it needs";
}

// An object whose scale changes from frame to frame (an animated worker) keeps its shape and has
// it rescaled in place: every ray must meet it where it meets a collider built at that scale.
TEST(MeshCollider, ARescaledMeshAnswersRaysAsOneBuiltAtThatScale) {
    PhysicsScene world;
    GameObject* animated = Drawn(world, "Animated", PrimitiveType::Sphere, {0, 0, -10}, {1, 1, 1});
    const Vector3 scales[] = {{1, 1, 1}, {1.2f, 0.9f, 1},       {0.5f, 2, 0.7f}, {0, 1, 1},
                              {2, 2, 2}, {0.05f, 0.05f, 0.05f}, {1, 1, 1}};
    int compared = 0;
    for (const Vector3& scale : scales) {
        SCOPED_TRACE(testing::Message() << "scale " << scale.x << " " << scale.y << " " << scale.z);
        animated->transform()->localScale = scale;
        // A fresh collider at that scale, off to the side, for the answers to match.
        GameObject* fresh = Drawn(world, "Fresh", PrimitiveType::Sphere, {20, 0, -10}, scale);
        for (float x = -1.1f; x <= 1.1f; x += 0.2f)
            for (float y = -1.1f; y <= 1.1f; y += 0.2f) {
                RaycastHit a, b;
                const bool hitA = Physics::Raycast(Ray{{x, y, 0}, {0, 0, -1}}, a);
                const bool hitB = Physics::Raycast(Ray{{20 + x, y, 0}, {0, 0, -1}}, b);
                ASSERT_EQ(hitA, hitB) << "ray at " << x << ", " << y;
                if (!hitA) continue;
                EXPECT_EQ(a.collider->gameObject(), animated);
                EXPECT_NEAR(a.distance, b.distance, 1e-4f);
                EXPECT_NEAR(glm::dot(a.normal, b.normal), 1.0f, 1e-4f);
                ++compared;
            }
        Destroy(fresh);
        world.Steps(1);
    }
    EXPECT_GT(compared, 100);
}

// The collider keeps its built shape only while the renderer's mesh is the one it was built from:
// every way a game changes what is drawn reshapes it by the next ray.
TEST(MeshCollider, ItTakesTheShapeOfWhateverItsObjectDrawsNow) {
    // A copy of the cube (2 x 1 x 2 at the object's scale), to set and edit as a mesh of its own.
    const auto box = [] {
        const Mesh& cube = *Mesh::Primitive(PrimitiveType::Cube);
        auto mesh = std::make_shared<Mesh>();
        mesh->vertices = cube.vertices;
        mesh->normals = cube.normals;
        mesh->triangles = cube.triangles;
        return mesh;
    };
    struct Case {
        const char* name;
        std::function<void(PhysicsScene&, GameObject&)> change;
        bool hitsCorner;  // a ray through (0.8, 0.45): inside the box, outside the squashed sphere
    };
    const std::vector<Case> cases = {
        {"primitive changed",
         [](PhysicsScene&, GameObject& o) {
             o.GetComponent<MeshRenderer>()->primitive = PrimitiveType::Cube;
         },
         true},
        {"a mesh of its own set",
         [&](PhysicsScene&, GameObject& o) { o.GetComponent<MeshRenderer>()->SetMesh(box()); }, true},
        {"its own mesh edited in place",
         [&](PhysicsScene& world, GameObject& o) {
             auto mesh = box();
             o.GetComponent<MeshRenderer>()->SetMesh(mesh);
             world.Steps(1);                               // built from the mesh as set
             for (Vector3& v : mesh->vertices) v *= 0.5f;  // now half as big: the corner ray misses
             mesh->MarkChanged();
         },
         false},
        {"renderer replaced by a cube's",
         [](PhysicsScene& world, GameObject& o) {
             Destroy(o.GetComponent<MeshRenderer>());
             world.Steps(1);
             o.AddComponent<MeshRenderer>()->primitive = PrimitiveType::Cube;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene world;
        GameObject* object = Drawn(world, "Shape", PrimitiveType::Sphere, {0, 0, -10}, {2, 1, 2});
        ASSERT_TRUE(Hits({0, 0, 0}, {0, 0, -1}));
        ASSERT_FALSE(Hits({0.8f, 0.45f, 0}, {0, 0, -1}));
        world.Steps(2);  // built, placed, at rest
        c.change(world, *object);
        EXPECT_EQ(Hits({0.8f, 0.45f, 0}, {0, 0, -1}), c.hitsCorner);
        EXPECT_TRUE(Hits({0, 0, 0}, {0, 0, -1}));
        world.Steps(1);
        EXPECT_EQ(Hits({0.8f, 0.45f, 0}, {0, 0, -1}), c.hitsCorner) << "and after a step";
    }
}

// MeshCollider: ray casts hit exactly the drawn triangles of the renderer's mesh, follow the
// object's transform, and a collider without a mesh stays out of the world.
#include <gtest/gtest.h>

#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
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

/*
 * Builds small worlds of colliders and checks what Physics::Raycast reports: the nearest collider,
 * the point, normal and distance, and the body it belongs to. Most queries follow a change with no
 * step in between, because a ray has to see transforms, fields and enabled flags as they are now;
 * destruction is the exception and needs a step first. Other tests read bounds(), follow the log
 * lines for bad field values and load a collider from JSON. The physics module has to be
 * registered before the first test, since the content test looks its types up by name.
 */
#include <gtest/gtest.h>

#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/Content.h"
#include "engine/reflect/ReadContext.h"
#include "engine/reflect/TypeRegistry.h"
#include "tests/ModuleSetup.h"
#include "tests/engine/physics/PhysicsScene.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered =
    RegisterBeforeTests([] { Engine::RegisterPhysicsModule(); });

using namespace Engine;

namespace {

// Compares axis by axis, so a failure shows which component is off; the text names the table case,
// which a bare line number in a loop would not.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Reduces a query to the name of the object hit, with "" for a miss. The collider is read only
// after Raycast returns true, since a miss leaves it null.
std::string HitName(const Ray& ray, float maxDistance = Physics::Infinity,
                    QueryTriggers triggers = QueryTriggers::Ignore) {
    RaycastHit hit;
    return Physics::Raycast(ray, hit, maxDistance, triggers) ? hit.collider->gameObject()->name() : "";
}

// A row of targets down the -Z axis from the origin:
//   Near: box 1x1x1 at z=-10; Far: box 4x4x4 at z=-20 (behind Near, and wider);
//   Ball: sphere r=0.5 at (3, 0, -5), in front of Far's right-hand part.
struct RowFixture : ::testing::Test {
    PhysicsScene world;
    RowFixture() {
        world.Box("Near", {0, 0, -10}, {1, 1, 1});
        world.Box("Far", {0, 0, -20}, {8, 4, 4});
        world.Sphere("Ball", {3, 0, -5}, 0.5f);
    }
};

// One ray and its expected answer. For a miss, the point, normal and distance are not compared, so
// those rows leave them empty.
struct RayCase {
    const char* name;
    Vector3 origin, direction;
    float maxDistance;
    const char* hitObject;  // "" for a miss
    Vector3 point, normal;
    float distance;
};

}  // namespace

TEST_F(RowFixture, FirstHitAlongTheRayWithPointNormalAndDistance) {
    const float inf = Physics::Infinity;
    // Expected values follow from the fixture. Off centre, the ray at x=3.3 passes 0.3 from the
    // ball's centre, so it meets the surface sqrt(0.25 - 0.09) = 0.4 in front of it, at z=-4.6,
    // with normal (0.3, 0, 0.4) / 0.5 = (0.6, 0, 0.8). A ray starting inside Near does not report
    // Near but goes on to Far's front face at z=-18, 8 units from its start.
    const RayCase cases[] = {
        {"straight at the near box", {0, 0, 0}, {0, 0, -1}, inf, "Near", {0, 0, -9.5f}, {0, 0, 1}, 9.5f},
        {"past the near box to the far one", {1, 0, 0}, {0, 0, -1}, inf, "Far", {1, 0, -18}, {0, 0, 1}, 18},
        {"the ball in front of the far box",
         {3, 0, 0},
         {0, 0, -1},
         inf,
         "Ball",
         {3, 0, -4.5f},
         {0, 0, 1},
         4.5f},
        {"the ball off centre",
         {3.3f, 0, 0},
         {0, 0, -1},
         inf,
         "Ball",
         {3.3f, 0, -4.6f},
         {0.6f, 0, 0.8f},
         4.6f},
        {"down onto the top face", {0, 5, -10}, {0, -1, 0}, inf, "Near", {0, 0.5f, -10}, {0, 1, 0}, 4.5f},
        {"from the side, direction not unit length",
         {-6, 0.2f, -10},
         {3, 0, 0},
         inf,
         "Near",
         {-0.5f, 0.2f, -10},
         {-1, 0, 0},
         5.5f},
        {"a very long way off", {0, 0, 100000}, {0, 0, -1}, inf, "Near", {0, 0, -9.5f}, {0, 0, 1}, 100009.5f},
        {"away from everything", {0, 0, 0}, {0, 0, 1}, inf, "", {}, {}, 0},
        {"between the targets", {0, 3, 0}, {0, 0, -1}, inf, "", {}, {}, 0},
        {"stopped short by maxDistance", {0, 0, 0}, {0, 0, -1}, 9.4f, "", {}, {}, 0},
        {"maxDistance just long enough", {0, 0, 0}, {0, 0, -1}, 9.6f, "Near", {0, 0, -9.5f}, {0, 0, 1}, 9.5f},
        {"starting inside a box", {0, 0, -10}, {0, 0, -1}, inf, "Far", {0, 0, -18}, {0, 0, 1}, 8},
        {"a zero direction", {0, 0, 0}, {0, 0, 0}, inf, "", {}, {}, 0},
    };
    for (const RayCase& c : cases) {
        // Made anew for each case, so the null collider checked after a miss cannot be hidden by
        // the hit of an earlier row.
        RaycastHit hit;
        bool didHit = Physics::Raycast(Ray{c.origin, c.direction}, hit, c.maxDistance);
        if (std::string(c.hitObject).empty()) {
            EXPECT_FALSE(didHit) << c.name;
            EXPECT_EQ(hit.collider, nullptr) << c.name;
            continue;
        }
        // ASSERT rather than EXPECT: the lines below dereference hit.collider, which is null when
        // nothing was hit.
        ASSERT_TRUE(didHit) << c.name;
        EXPECT_EQ(hit.collider->gameObject()->name(), c.hitObject) << c.name;
        // Positions far from the origin carry float precision only.
        float tolerance = 1e-3f * std::max(1.0f, c.distance / 1000);
        // The allowance stays at 0.001 up to a distance of 1000 and then grows with it, to about
        // 0.1 for the ray from 100009.5 away. The normal has unit length wherever the hit is, so
        // its allowance stays fixed.
        ExpectNear(hit.point, c.point, tolerance, c.name);
        ExpectNear(hit.normal, c.normal, 1e-3f, c.name);
        EXPECT_NEAR(hit.distance, c.distance, tolerance) << c.name;
        EXPECT_EQ(hit.transform(), hit.collider->transform()) << c.name;
    }
}

TEST_F(RowFixture, InactiveDisabledAndDestroyedCollidersAreNotHit) {
    const Ray ray{{0, 0, 0}, {0, 0, -1}};
    GameObject* nearBox = world.scene.Find("Near");
    ASSERT_EQ(HitName(ray), "Near");

    nearBox->SetActive(false);
    EXPECT_EQ(HitName(ray), "Far");
    nearBox->SetActive(true);
    EXPECT_EQ(HitName(ray), "Near");

    nearBox->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(HitName(ray), "Far");
    nearBox->GetComponent<BoxCollider>()->SetEnabled(true);
    EXPECT_EQ(HitName(ray), "Near");

    Destroy(nearBox);
    // Destroy takes effect at the end of a frame, so one has to run before the ray can pass
    // through to Far.
    world.Steps(1);
    EXPECT_EQ(HitName(ray), "Far");
}

TEST_F(RowFixture, TriggersAreSeenOnlyWhenAsked) {
    // Spans z=-3 to z=-1 on the ray's path, in front of Near, so it is the first hit as soon as it
    // counts at all.
    auto* zone = world.Box("Zone", {0, 0, -2}, {2, 2, 2});
    zone->isTrigger = true;
    const Ray ray{{0, 0, 0}, {0, 0, -1}};
    EXPECT_EQ(HitName(ray), "Near");
    EXPECT_EQ(HitName(ray, Physics::Infinity, QueryTriggers::Collide), "Zone");
    zone->isTrigger = false;  // switched over while in the world
    EXPECT_EQ(HitName(ray), "Zone");
}

TEST(Raycast, CollidersFollowTheirTransform) {
    PhysicsScene world;
    auto* box = world.Box("Box", {0, 0, -10}, {1, 1, 1});
    const Ray ray{{5, 0, 0}, {0, 0, -1}};
    EXPECT_FALSE(Physics::Raycast(ray));

    box->transform()->SetPosition({5, 0, -6});  // no step in between: queries see the move
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);

    // Scale, centre and parent all count.
    box->transform()->localScale = {1, 1, 3};
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    // The depth of 1 scaled by 3 reaches 1.5 either side of z=-6, which brings the front face to
    // z=-4.5.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    box->center = {0, 0, 0.5f};  // local units: 1.5 world units along scaled Z
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);

    GameObject* parent = world.Object("Parent", {0, 0, 0});
    box->gameObject()->SetParent(parent);
    parent->transform()->SetPosition({0, 0, -1});
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    // The parent stood at the origin when the box joined it, so moving it by -1 shifts the box by
    // the same amount: the front face goes from z=-3 to z=-4.
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    parent->transform()->SetLocalEulerAngles({0, 90, 0});  // box swings away from the ray
    EXPECT_FALSE(Physics::Raycast(ray));
}

TEST(Raycast, BoundsCoverTheShapeAsItStandsInTheWorld) {
    PhysicsScene world;
    auto* box = world.Box("Box", {1, 2, 3}, {2, 2, 2});
    box->transform()->SetLocalEulerAngles({0, 45, 0});
    Bounds b = box->bounds();
    // A square of side 2 turned by 45 degrees reaches half its diagonal, sqrt(2), along X and Z.
    // The turn is about Y, so the height stays 2.
    float half = std::sqrt(2.0f);
    EXPECT_NEAR(b.center.x, 1, 1e-4f);
    EXPECT_NEAR(b.min().x, 1 - half, 1e-4f);
    EXPECT_NEAR(b.max().z, 3 + half, 1e-4f);
    EXPECT_NEAR(b.size.y, 2, 1e-4f);

    auto* ball = world.Sphere("Ball", {0, 0, 0}, 0.5f);
    ball->center = {0, 1, 0};
    ball->transform()->localScale = {1, 3, 2};
    b = ball->bounds();
    EXPECT_NEAR(b.center.y, 3, 1e-4f);  // the centre is scaled with the object
    EXPECT_NEAR(b.size.x, 3, 1e-4f);    // the radius grows with the largest axis

    auto* capsule = world.Object("Capsule", {0, 0, 0})->AddComponent<CapsuleCollider>();
    capsule->radius = 0.5f;
    capsule->height = 3;
    capsule->transform()->SetLocalEulerAngles({0, 0, 90});  // lying along X
    b = capsule->bounds();
    // The height includes both caps, so the lying capsule is 3 long in all and ends at x=1.5,
    // between the two points tested below.
    EXPECT_NEAR(b.size.x, 3, 1e-4f);
    EXPECT_NEAR(b.size.y, 1, 1e-4f);
    EXPECT_TRUE(b.Contains({1.4f, 0, 0}));
    EXPECT_FALSE(b.Contains({1.6f, 0, 0}));
}

TEST(Raycast, CapsulesAndBodiesAreHitOnTheRightCollider) {
    PhysicsScene world;
    auto* capsule = world.Object("Capsule", {0, 0, -5})->AddComponent<CapsuleCollider>();
    capsule->radius = 0.5f;
    capsule->height = 3;
    // A body made of two colliders: the hit names the one the ray meets.
    GameObject* cart = world.Object("Cart", {10, 0, -5});
    cart->AddComponent<Rigidbody>()->isKinematic = true;
    cart->AddComponent<BoxCollider>()->size = {1, 1, 1};
    auto* bumper = cart->AddComponent<SphereCollider>();
    bumper->center = {3, 0, 0};

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 1.2f, 0}, {0, 0, -1}}, hit));  // through the upper cap
    EXPECT_EQ(hit.collider, capsule);
    // With height 3 and radius 0.5 the upper cap is centred at y=1. The ray at y=1.2 passes 0.2
    // above that centre and meets the cap sqrt(0.25 - 0.04), about 0.458, in front of z=-5.
    EXPECT_NEAR(hit.point.z, -5 + std::sqrt(0.25f - 0.2f * 0.2f), 1e-3f);
    EXPECT_FALSE(Physics::Raycast(Ray{{0, 1.6f, 0}, {0, 0, -1}}));  // above it

    ASSERT_TRUE(Physics::Raycast(Ray{{13, 0, 0}, {0, 0, -1}}, hit));
    EXPECT_EQ(hit.collider, bumper);
    // Both colliders of the cart lead to the same body, while hit.collider still tells them apart.
    EXPECT_EQ(hit.rigidbody(), cart->GetComponent<Rigidbody>());
    ASSERT_TRUE(Physics::Raycast(Ray{{10, 0, 0}, {0, 0, -1}}, hit));
    EXPECT_EQ(hit.collider, cart->GetComponent<BoxCollider>());
}

TEST(Raycast, NegativeSizeIsReportedOnceAndLeavesTheColliderOut) {
    LogCapture log;
    PhysicsScene world;
    auto* box = world.Box("Crate", {0, 0, -5}, {1, -2, 1});
    const Ray ray{{0, 0, 0}, {0, 0, -1}};
    EXPECT_FALSE(Physics::Raycast(ray));
    // Further steps and another query meet the same bad size again, yet the log must still hold a
    // single line.
    world.Steps(3);
    EXPECT_FALSE(Physics::Raycast(ray));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("Crate (BoxCollider)"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("field \"size\" is (1, -2, 1); expected three sizes of 0 or more"),
              std::string::npos)
        << log.lines[0];

    // Correcting the field is enough: the next query takes the collider back without it being
    // enabled again.
    box->size = {1, 2, 1};
    EXPECT_TRUE(Physics::Raycast(ray));

    // NaN is neither negative nor positive, so this covers a value that a plain "less than 0" test
    // would let through. The ball sits in front of the crate and must not block the ray while it
    // is invalid.
    auto* ball = world.Sphere("Ball", {0, 0, -3}, NAN);
    EXPECT_TRUE(Physics::Raycast(ray));  // still the crate
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].find("Ball (SphereCollider): field \"radius\""), std::string::npos)
        << log.lines[1];
    ball->radius = 0.5f;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider, ball);
}

TEST(Raycast, CollidersLoadedFromContentTakePart) {
    PhysicsScene world;
    ASSERT_NE(TypeRegistry::Get().Find("BoxCollider"), nullptr);
    ASSERT_NE(TypeRegistry::Get().Find("CharacterController"), nullptr);
    Json object = Json::parse(R"({
        "name": "Desk", "transform": {"position": [0, 0, -6]},
        "components": [{"type": "BoxCollider", "center": [0, 0, 1], "size": [2, 2, 2]},
                       {"type": "Rigidbody", "isKinematic": true}]})");
    ReadContext ctx("inline scene", true);
    GameObject* desk = Content::BuildObject(world.scene, nullptr, object, ctx);
    // BuildObject only assembles the object; it is activated here before the query expects to find
    // its collider.
    world.runtime.Activate(*desk);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, -1}}, hit));
    // The desk stands at z=-6, its box is centred 1 nearer and is 1 deep on each side, so the
    // front face is at z=-4.
    EXPECT_NEAR(hit.distance, 4, 1e-3f);
    EXPECT_EQ(hit.rigidbody(), desk->GetComponent<Rigidbody>());
}

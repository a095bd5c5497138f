/*
 * Runs bodies through whole fixed steps and checks their motion against hand-worked numbers: free
 * fall, rest on a floor, forces, kinematic pushing, and bodies that are disabled, invalid or
 * destroyed. Tests change fields or transforms directly and then call Steps, which is when the
 * simulation acts on them. Expected values rely on semi-implicit integration, in which a step
 * updates the velocity first and then moves the body by the new velocity.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/Time.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "tests/engine/physics/PhysicsScene.h"

using namespace Engine;

namespace {

// The radius of 0.5 matters to the callers: on a floor whose top is y=0 the ball comes to rest
// with its centre at y=0.5. The body keeps its default mass and gravity unless a test changes
// them.
Rigidbody* Ball(PhysicsScene& world, const std::string& name, Vector3 position) {
    auto* ball = world.Sphere(name, position, 0.5f);
    return ball->gameObject()->AddComponent<Rigidbody>();
}

}  // namespace

TEST(Rigidbody, FallsUnderGravityAtTheFixedStep) {
    PhysicsScene world;
    EXPECT_EQ(Physics::gravity(), Vector3(0, -9.81f, 0));
    Rigidbody* body = Ball(world, "Ball", {0, 100, 0});
    const float g = 9.81f;
    for (float step : {0.02f, 0.005f}) {
        // Position and velocity are both reset, or the second step size would start with the speed
        // gained under the first.
        body->transform()->SetPosition({0, 100, 0});
        body->SetVelocity({0, 0, 0});
        Time::SetFixedDeltaTime(step);
        // Rounded, not truncated: a float quotient just under 50 would otherwise lose a step and
        // shorten the fall.
        const int n = int(std::lround(1.0f / step));
        world.Steps(n);
        float t = n * step;
        // Semi-implicit Euler runs ahead of the exact fall by g*dt*t/2.
        float fallen = 100 - body->transform()->position().y;
        // The allowance is twice the expected lead. For a step of 0.02 over one second the lead is
        // about 0.098 and the allowance about 0.196; the next check rules out lagging behind the
        // exact fall.
        EXPECT_NEAR(fallen, 0.5f * g * t * t, g * step * t) << "step " << step;
        EXPECT_GT(fallen, 0.5f * g * t * t - 1e-3f) << "step " << step;
        EXPECT_NEAR(body->velocity().y, -g * t, 1e-3f) << "step " << step;
        EXPECT_NEAR(body->transform()->position().x, 0, 1e-5f);
    }
}

TEST(Rigidbody, RestsOnAStaticFloorAndKeepsToItsTransform) {
    PhysicsScene world;
    world.Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    Rigidbody* body = Ball(world, "Ball", {0, 3, 0});
    world.Steps(150);
    EXPECT_NEAR(body->transform()->position().y, 0.5f, 0.02f);
    EXPECT_NEAR(body->velocity().y, 0, 0.05f);

    // Moving the transform teleports the body; it falls from there.
    body->transform()->SetPosition({4, 2, 0});
    world.Steps(1);
    EXPECT_NEAR(body->transform()->position().x, 4, 1e-4f);
    // One step from near rest drops the ball only about 9.81 * 0.02 * 0.02 = 0.004, so it must be
    // below 2 but still well above 1.9.
    EXPECT_LT(body->transform()->position().y, 2);
    EXPECT_GT(body->transform()->position().y, 1.9f);
}

// Scenery at rest is not looked at by the simulation's own steps: when a game moves, resizes or
// rescales it, the world's bounds for it must follow, or a falling body passes through.
TEST(Rigidbody, SceneryMovedOrReshapedUnderAFallingBodyCatchesIt) {
    struct Case {
        const char* name;
        std::function<GameObject*(PhysicsScene&)> make;  // scenery that is not under the ball yet
        std::function<void(GameObject&)> change;         // puts it there
    };
    // Each floor has its top at y=0 and starts clear of the ball at x=0. The two small ones are
    // centred at x=5 and 0.1 wide; at 20 wide they reach from x=-5 to x=15 and so come under it.
    const std::vector<Case> cases = {
        {"box moved in",
         [](PhysicsScene& w) {
             return w.Box("Floor", {30, -0.5f, 0}, {20, 1, 20})->gameObject();
         },
         [](GameObject& o) {
             o.transform()->SetPosition({0, -0.5f, 0});
         }},
        {"box grown",
         [](PhysicsScene& w) {
             return w.Box("Floor", {5, -0.5f, 0}, {0.1f, 1, 0.1f})->gameObject();
         },
         [](GameObject& o) {
             o.GetComponent<BoxCollider>()->size = {20, 1, 20};
         }},
        {"drawn box rescaled",
         [](PhysicsScene& w) {
             GameObject* o = w.Object("Floor", {5, -0.5f, 0});
             o->transform()->localScale = {0.1f, 1, 0.1f};
             o->AddComponent<MeshRenderer>()->primitive = PrimitiveType::Cube;
             o->AddComponent<MeshCollider>();
             return o;
         },
         [](GameObject& o) {
             o.transform()->localScale = {20, 1, 20};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene world;
        GameObject* floor = c.make(world);
        Rigidbody* body = Ball(world, "Ball", {0, 1.5f, 0});
        world.Steps(10);  // falling, the scenery built and at rest beside it
        // Ten steps drop the ball about 0.22, to y=1.28. It has to be above its resting height of
        // 0.5 here, or the change would come too late to show the floor catching it.
        ASSERT_GT(body->transform()->position().y, 0.6f);
        c.change(*floor);
        world.Steps(150);
        EXPECT_NEAR(body->transform()->position().y, 0.5f, 0.02f);
    }
}

TEST(Rigidbody, ForcesImpulsesAndFlags) {
    PhysicsScene world;
    Rigidbody* pushed = Ball(world, "Pushed", {0, 0, 0});
    Rigidbody* kicked = Ball(world, "Kicked", {10, 0, 0});
    Rigidbody* floating = Ball(world, "Floating", {20, 0, 0});
    Rigidbody* held = Ball(world, "Held", {30, 0, 0});
    // With gravity off, the velocities checked below come from the forces alone.
    for (Rigidbody* b : {pushed, kicked, floating, held}) b->useGravity = false;
    held->isKinematic = true;
    // Gravity is on for the kinematic body on purpose: neither it nor the impulse below may move
    // it.
    held->useGravity = true;
    pushed->mass = 2;
    kicked->mass = 2;

    const float dt = Time::fixedDeltaTime();
    pushed->AddForce({4, 0, 0});                      // 2 m/s² for one step
    kicked->AddForce({4, 0, 0}, ForceMode::Impulse);  // 2 m/s at once
    held->AddForce({100, 0, 0}, ForceMode::Impulse);
    world.Steps(1);
    EXPECT_NEAR(pushed->velocity().x, 2 * dt, 1e-5f);
    EXPECT_NEAR(kicked->velocity().x, 2, 1e-5f);
    // The impulse gives 4 / 2 = 2 m/s before the body moves, so the first step already covers 2 *
    // dt.
    EXPECT_NEAR(kicked->transform()->position().x, 10 + 2 * dt, 1e-5f);
    world.Steps(1);  // forces last one step; impulses stay in the velocity
    EXPECT_NEAR(pushed->velocity().x, 2 * dt, 1e-5f);
    EXPECT_NEAR(kicked->velocity().x, 2, 1e-5f);
    EXPECT_EQ(floating->transform()->position(), Vector3(20, 0, 0));
    EXPECT_EQ(held->transform()->position(), Vector3(30, 0, 0));

    // These two modes leave mass out: a body of mass 2 still gains the full 3 m/s, and the other
    // gains 1 * dt rather than half of it.
    kicked->AddForce({0, 3, 0}, ForceMode::VelocityChange);
    pushed->AddForce({0, 1, 0}, ForceMode::Acceleration);
    world.Steps(1);
    EXPECT_NEAR(kicked->velocity().y, 3, 1e-5f);
    EXPECT_NEAR(pushed->velocity().y, dt, 1e-5f);

    floating->useGravity = true;
    world.Steps(1);
    EXPECT_NEAR(floating->velocity().y, -9.81f * dt, 1e-5f);

    // Switching a body to kinematic and back keeps it where it is and resumes its velocity.
    kicked->isKinematic = true;
    Vector3 stopped = kicked->transform()->position();
    world.Steps(2);
    EXPECT_EQ(kicked->transform()->position(), stopped);
    kicked->isKinematic = false;
    world.Steps(1);
    // The body sets off again at its earlier 2 m/s along X, although it stood still for two steps.
    EXPECT_NEAR(kicked->transform()->position().x, stopped.x + 2 * dt, 1e-4f);
}

TEST(Rigidbody, KinematicBodyPushesSimulatedOnes) {
    PhysicsScene world;
    Rigidbody* pusher = Ball(world, "Pusher", {0, 0, 0});
    pusher->isKinematic = true;
    Rigidbody* crate = world.Box("Crate", {1.5f, 0, 0}, {1, 1, 1})->gameObject()->AddComponent<Rigidbody>();
    crate->useGravity = false;
    // The ball's edge starts 0.5 short of the crate's near face at x=1. Moving 0.04 per step, it
    // touches after about 12 steps and ends with its edge at x=1.5, so the crate has to give way.
    for (int i = 1; i <= 25; ++i) {
        pusher->transform()->SetPosition({0.04f * i, 0, 0});
        world.Steps(1);
    }
    EXPECT_GT(crate->transform()->position().x, 1.6f);
    EXPECT_GT(crate->velocity().x, 0);
}

TEST(Rigidbody, DisablingTheBodyLeavesItsCollidersBehindAsStaticOnes) {
    PhysicsScene world;
    Rigidbody* body = Ball(world, "Ball", {0, 0, -5});
    // Lets the ball gain some downward speed first, so there is a velocity to keep while the body
    // is disabled.
    world.Steps(5);
    float y = body->transform()->position().y;
    ASSERT_LT(y, 0);
    body->SetEnabled(false);
    world.Steps(5);
    EXPECT_EQ(body->transform()->position().y, y);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{0, y, 0}, {0, 0, -1}}, hit));
    // The ball is still hit, but its collider no longer reports a body.
    EXPECT_EQ(hit.rigidbody(), nullptr);
    body->SetEnabled(true);  // and picks up its velocity again
    world.Steps(1);
    // velocity().y is negative, so the bound lies below y. Asking for half of one step's travel
    // leaves room for rounding.
    EXPECT_LT(body->transform()->position().y, y + body->velocity().y * Time::fixedDeltaTime() * 0.5f);
}

TEST(Rigidbody, InvalidMassIsReportedAndTheBodyIsNotSimulated) {
    LogCapture log;
    PhysicsScene world;
    Rigidbody* body = Ball(world, "Shard", {0, 5, 0});
    body->mass = 0;
    world.Steps(5);
    // Exact equality: a body with an invalid mass must not drift at all, and five steps may log
    // the problem only once.
    EXPECT_EQ(body->transform()->position(), Vector3(0, 5, 0));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("Shard (Rigidbody): field \"mass\" is 0; expected a mass above 0"),
              std::string::npos)
        << log.lines[0];
    body->mass = 1;
    world.Steps(1);
    EXPECT_LT(body->transform()->position().y, 5);
}

TEST(Rigidbody, TeardownInAnyOrderIsClean) {
    // Bodies, colliders and the world are torn down with the runtime; the sanitizer build checks
    // that nothing leaks or is freed twice.
    for (int order = 0; order < 3; ++order) {
        PhysicsScene world;
        Rigidbody* a = Ball(world, "A", {0, 0, 0});
        // The centres are 0.9 apart and the radii add up to 1, so the balls overlap and are in
        // contact when one of them is taken apart.
        Rigidbody* b = Ball(world, "B", {0, 0.9f, 0});
        world.Steps(2);
        if (order == 0) Destroy(a->gameObject()->GetComponent<SphereCollider>());
        if (order == 1) Destroy(a);
        if (order == 2) b->gameObject()->SetActive(false);
        // Steps run after the removal so that pending destruction happens and the world simulates
        // what remains, before the scene itself is torn down at the end of the pass.
        world.Steps(2);
    }
}

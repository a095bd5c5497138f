/*
 * Drives a character controller through small box scenes and checks where its capsule ends up,
 * which collision flags it returns and what velocity it reports. The fixture supplies a floor and
 * a player; each tick runs the walker's update, which turns a walking velocity into one move and
 * records the outcome. Most tests set that velocity, tick some frames and compare the position,
 * while two call Move directly. Position and velocity carry over from frame to frame, so a test
 * that reuses the player has to reset both.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsScene.h"

using namespace Engine;

namespace {

constexpr float kFrame = 0.02f;  // the demo runs its moves at 50 Hz

// Moves its controller every frame as the first-person player does: a set walking velocity while
// grounded, the velocity it had while in the air, and a constant pull down.
class Walker : public Component {
  public:
    // Takes effect only while grounded, so a value set in mid-air waits for the landing.
    Vector3 walk{0, 0, 0};
    // Works as an acceleration: at 0.02 s a frame, 20 adds 0.4 to the downward speed every frame.
    float fallSpeed = 20;
    // The velocity kept between frames. It must be zeroed when a test puts the player back, or the
    // old fall goes on from the new place.
    Vector3 moveDirection{0, 0, 0};
    std::vector<float> heights;
    std::vector<bool> grounded;
    std::vector<CollisionFlags> flags;
    // isGrounded() here still tells the result of the previous move. When grounded, the velocity
    // is replaced as a whole, y included, so the fall speed does not build up while standing. The
    // pull is added after that, so even a standing capsule is pushed down by 0.4 * 0.02 = 0.008
    // and keeps meeting the floor.
    void Update() override {
        auto* controller = GetComponent<CharacterController>();
        if (controller->isGrounded()) moveDirection = walk;
        moveDirection.y -= fallSpeed * Time::deltaTime();
        flags.push_back(controller->Move(moveDirection * Time::deltaTime()));
        heights.push_back(transform()->position().y);
        grounded.push_back(controller->isGrounded());
    }
};

// A large floor with its top at y=0 and a player capsule (height 2, radius 0.5) standing at x=0.
struct FloorFixture : ::testing::Test {
    PhysicsScene world;
    GameObject* player = nullptr;
    CharacterController* controller = nullptr;
    Walker* walker = nullptr;
    // At rest the capsule's centre is at y = 1, half its height. It starts 0.05 above that, so the
    // first frames are a short drop in which walk has no effect. Walker looks the controller up on
    // its own object, so both must be added to the player.
    FloorFixture() {
        world.Box("Floor", {0, -0.5f, 0}, {100, 1, 100});
        player = world.Object("Player", {0, 1.05f, 0});
        controller = player->AddComponent<CharacterController>();
        walker = player->AddComponent<Walker>();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) world.runtime.Tick(kFrame);
    }
    Vector3 Position() const { return player->transform()->position(); }
};

BoxCollider* Ramp(PhysicsScene& world, float degrees, float startX) {
    // A 10 m board whose top face starts at floor level at x = startX and rises towards +X.
    float a = glm::radians(degrees);
    // Half the board's length up the slope from its foot. The next line goes half the thickness
    // back along the face's normal to reach the box's centre: 20 degrees from x = 2 gives a top
    // centre of about (6.70, 1.71) and a centre of (6.73, 1.62).
    Vector3 topCentre(startX + 5 * std::cos(a), 5 * std::sin(a), 0);
    Vector3 centre = topCentre - Vector3(-std::sin(a), std::cos(a), 0) * 0.1f;
    BoxCollider* ramp = world.Box("Ramp", centre, {10, 0.2f, 6});
    ramp->transform()->SetLocalEulerAngles({0, 0, degrees});
    return ramp;
}

}  // namespace

TEST_F(FloorFixture, StandsOnTheFloorWithoutSinking) {
    // Its own colliders never get in its way.
    player->AddComponent<BoxCollider>()->size = {1, 2, 1};
    Frames(200);
    for (std::size_t i = 2; i < walker->grounded.size(); ++i)
        ASSERT_TRUE(walker->grounded[i]) << "frame " << i;
    auto settled = std::vector<float>(walker->heights.begin() + 10, walker->heights.end());
    auto [low, high] = std::minmax_element(settled.begin(), settled.end());
    EXPECT_GE(*low, 1.0f - 1e-3f);
    EXPECT_LE(*high, 1.0f + 3 * controller->skinWidth);
    EXPECT_LT(*high - *low, 1e-4f) << "drifting while standing";
    // The walker still asks for a downward speed of 0.4, so this shows that velocity() reports the
    // motion achieved, not the one requested.
    EXPECT_NEAR(controller->velocity().y, 0, 0.01f);
    EXPECT_TRUE(Any(controller->collisionFlags() & CollisionFlags::Below));
}

TEST_F(FloorFixture, FallsAndLandsOnTheFloor) {
    player->transform()->SetPosition({0, 4, 0});
    // Five frames of free fall cover 0.008 * (1 + 2 + 3 + 4 + 5) = 0.12 of the 3 m. The whole drop
    // takes about 27 frames, well within the 60 that follow.
    Frames(5);
    EXPECT_FALSE(controller->isGrounded());
    EXPECT_LT(controller->velocity().y, 0);
    Frames(60);
    EXPECT_TRUE(controller->isGrounded());
    EXPECT_NEAR(Position().y, 1.0f, 3 * controller->skinWidth);
}

TEST_F(FloorFixture, WalksAtItsSpeedAndReportsItsVelocity) {
    Frames(10);  // settle onto the floor
    walker->walk = {3, 0, 0};
    Frames(50);
    EXPECT_NEAR(Position().x, 3 * 50 * kFrame, 1e-3f);
    EXPECT_NEAR(controller->velocity().x, 3, 1e-3f);
    EXPECT_NEAR(Position().y, 1.0f, 3 * controller->skinWidth);
}

TEST_F(FloorFixture, StoppedByAWallAndSlidesAlongIt) {
    world.Box("Wall", {3, 2, 0}, {1, 4, 100});  // its face at x = 2.5
    walker->walk = {3, 0, 3};
    Frames(100);
    // The face at 2.5 less the radius of 0.5 puts the centre at 2.0.
    EXPECT_LE(Position().x, 2.0f + 1e-3f);
    EXPECT_GT(Position().x, 2.0f - 3 * controller->skinWidth);
    EXPECT_GT(Position().z, 5.5f) << "sliding along the wall keeps the speed along it";
    EXPECT_TRUE(controller->isGrounded());
    EXPECT_TRUE(Any(walker->flags.back() & CollisionFlags::Sides));
    EXPECT_NEAR(controller->velocity().x, 0, 0.05f);
    EXPECT_NEAR(controller->velocity().z, 3, 0.05f);
}

TEST_F(FloorFixture, StopsInACornerWithoutSlippingThrough) {
    world.Box("WallX", {3, 2, 0}, {1, 4, 100});  // faces at x = 2.5 and z = 2.5
    world.Box("WallZ", {0, 2, 3}, {100, 4, 1});
    walker->walk = {3, 0, 3};
    // Asks for 9 m along both axes with only 2 m free, so the capsule pushes into the corner for
    // most of the run and a slow slip would show.
    Frames(150);
    EXPECT_NEAR(Position().x, 2.0f, 3 * controller->skinWidth);
    EXPECT_NEAR(Position().z, 2.0f, 3 * controller->skinWidth);
    EXPECT_LT(glm::length(controller->velocity()), 0.01f);
    EXPECT_TRUE(controller->isGrounded());
}

TEST_F(FloorFixture, WalksOffALedgeAndFalls) {
    Destroy(world.scene.Find("Floor"));
    world.Box("Ledge", {0, -0.5f, 0}, {4, 1, 4});  // its edge at x = 2
    walker->walk = {3, 0, 0};
    Frames(40);  // 2.4 m: the capsule's centre is past the edge
    EXPECT_FALSE(controller->isGrounded());
    EXPECT_LT(Position().y, 1.0f);
    EXPECT_LT(controller->velocity().y, 0);
}

TEST_F(FloorFixture, ClimbsOnlySmallSteps) {
    struct Case {
        float height;
        bool climbs;
    };
    for (Case c : {Case{0.1f, true}, Case{0.25f, true}, Case{0.4f, false}, Case{1.0f, false}}) {
        // The four cases share one player, so position and velocity are both put back before the
        // next step is built.
        player->transform()->SetPosition({0, 1.05f, 0});
        walker->moveDirection = {0, 0, 0};
        BoxCollider* step = world.Box("Step", {3, c.height / 2, 0}, {2, c.height, 6});  // from x = 2 to 4
        walker->walk = {3, 0, 0};
        Frames(60);  // 3.5 m of walking: onto the middle of the step, or blocked at its edge
        if (c.climbs) {
            EXPECT_NEAR(Position().x, 3.5f, 0.15f) << "height " << c.height;
            EXPECT_NEAR(Position().y, 1 + c.height, 3 * controller->skinWidth) << "height " << c.height;
            EXPECT_TRUE(controller->isGrounded()) << "height " << c.height;
        } else {
            EXPECT_NEAR(Position().x, 1.5f, 3 * controller->skinWidth) << "height " << c.height;
            EXPECT_NEAR(Position().y, 1, 3 * controller->skinWidth) << "height " << c.height;
        }
        walker->walk = {0, 0, 0};
        Destroy(step->gameObject());
        Frames(1);
    }
}

TEST_F(FloorFixture, WalksUpGentleSlopesOnly) {
    {
        BoxCollider* ramp = Ramp(world, 20, 2);
        walker->walk = {3, 0, 0};
        Frames(100);  // 2 m on the floor, then 4 m along the ramp
        // 6 m of walking less the 2 m to the foot leaves 4, and 4 * tan(20) adds about 1.46 to the
        // height.
        EXPECT_NEAR(Position().y, 1 + 4 * std::tan(glm::radians(20.0f)), 0.15f);
        EXPECT_TRUE(controller->isGrounded());
        Destroy(ramp->gameObject());
        walker->walk = {0, 0, 0};
        player->transform()->SetPosition({0, 1.05f, 0});
        walker->moveDirection = {0, 0, 0};
        Frames(2);
    }
    Ramp(world, 60, 2);
    walker->walk = {3, 0, 0};
    Frames(100);
    EXPECT_LT(Position().y, 1.3f);
    EXPECT_LT(Position().x, 2.0f);
}

TEST_F(FloorFixture, StopsUnderACeilingAndStepsOutOfOverlaps) {
    world.Box("Ceiling", {0, 3, 0}, {10, 1, 10});  // its underside at y = 2.5
    Frames(2);
    CollisionFlags flags = controller->Move({0, 1, 0});
    EXPECT_TRUE(Any(flags & CollisionFlags::Above));
    // The underside at 2.5 less half the capsule's height gives 1.5, so only about half of the
    // requested 1 m is covered.
    EXPECT_NEAR(Position().y, 1.5f, 3 * controller->skinWidth);
    EXPECT_FALSE(controller->isGrounded());

    // Sunk 0.3 into the floor: the next move starts by stepping out.
    player->transform()->SetPosition({0, 0.7f, 0});
    controller->Move({0, -0.01f, 0});
    EXPECT_NEAR(Position().y, 1.0f, 3 * controller->skinWidth);
    EXPECT_TRUE(controller->isGrounded());
}

TEST_F(FloorFixture, InvalidFieldsAreReportedAndTheControllerStaysPut) {
    LogCapture log;
    controller->radius = -1;
    EXPECT_EQ(controller->Move({1, 0, 0}), CollisionFlags::None);
    EXPECT_EQ(Position(), Vector3(0, 1.05f, 0));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("Player (CharacterController): field \"radius\" is -1"), std::string::npos)
        << log.lines[0];
    controller->radius = 0.5f;
    controller->slopeLimit = 120;
    // Must not move the player: the valid move below ends at x = 1, and it would end at 2 if this
    // one had counted.
    controller->Move({1, 0, 0});
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[1].find("field \"slopeLimit\" is 120; expected an angle from 0 to 90 degrees"),
              std::string::npos)
        << log.lines[1];
    controller->slopeLimit = 45;
    controller->Move({1, 0, 0});
    EXPECT_NEAR(Position().x, 1, 1e-4f);

    player->SetActive(false);  // inactive controllers do not move
    controller->Move({1, 0, 0});
    EXPECT_NEAR(Position().x, 1, 1e-4f);
}

// The glass demo's controls on small hand-built scenes: mouse smoothing, the crosshair, slow
// motion, one action per press, jumping only from the ground, the zones and the door.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/effects/ShatterableGlass.h"
#include "engine/input/Cursor.h"
#include "engine/input/Input.h"
#include "engine/input/InputEvents.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/demo/DemoModule.h"
#include "game/demo/Door.h"
#include "game/demo/Gun.h"
#include "game/demo/Player.h"
#include "game/demo/Trigger.h"
#include "game/demo/UseArea.h"

using namespace Engine;

namespace {

// One frame at 60 frames a second, so 30 frames make half a second.
constexpr float kDt = 1 / 60.0f;

// A floor, a player standing on it with the main camera at eye height, and a pane ahead.
struct DemoWorld {
    Runtime runtime;
    Scene& scene = runtime.CreateScene("Demo");
    GameObject* player = nullptr;
    Player* controls = nullptr;
    GameObject* camera = nullptr;

    DemoWorld() {
        RegisterDemoModule();
        Screen::Set(1920, 1080, 96);
        Input::Install(runtime);
        GameObject* floor = GameObject::Create("Floor", &scene);
        // A box 1 high centred at -0.5 has its top at y 0.
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {40, 1, 40};
        player = GameObject::Create("Player", &scene);
        player->SetTag("Player");
        // A capsule 1.8 high around y 1 reaches down to 0.1, slightly above the floor, so a test
        // that needs a grounded player first lets some frames pass.
        player->transform()->SetPosition({0, 1, 0});
        auto* capsule = player->AddComponent<CharacterController>();
        capsule->height = 1.8f;
        capsule->radius = 0.35f;
        controls = player->AddComponent<Player>();
        camera = GameObject::Create("Main Camera", &scene);
        camera->SetTag("MainCamera");
        camera->AddComponent<Camera>();
        camera->SetParent(player, false);
        // Puts the eye at 1 + 0.7 = 1.7, the height at which the gun test places its panes so that
        // a level shot meets them.
        camera->transform()->localPosition = {0, 0.7f, 0};
    }
    // The tag is a parameter because the gun breaks tagged glass only; the gun test passes another
    // tag to check the opposite case.
    ShatterableGlass* Pane(const std::string& name, Vector3 position,
                           const std::string& tag = "ShatterableGlass") {
        GameObject* pane = GameObject::Create(name, &scene);
        pane->SetTag(tag);
        pane->transform()->SetPosition(position);
        pane->transform()->localScale = {2, 2, 0.03f};
        pane->AddComponent<MeshRenderer>();
        pane->AddComponent<BoxCollider>();
        return pane->AddComponent<ShatterableGlass>();
    }
    // The box reaches one unit from its centre each way, so a zone at z -20 is clear of the player
    // near the origin. Tests then move the zone onto the player instead of walking the player to
    // it.
    GameObject* Zone(const std::string& name, Vector3 position) {
        GameObject* zone = GameObject::Create(name, &scene);
        zone->transform()->SetPosition(position);
        auto* box = zone->AddComponent<BoxCollider>();
        box->size = {2, 2, 2};
        box->isTrigger = true;
        return zone;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime.Tick(kDt);
    }
    // This just queues the change, so a call to Frames has to follow for it to be seen. The key
    // then stays held until the release is queued.
    void Key(const std::string& key, bool down) { Input::QueueKey(key, down); }
};

}  // namespace

TEST(Player, SmoothingAveragesTheNewest32SamplesAndRampsFromAnEmptyHistory) {
    Player p;
    std::array<float, Player::kSamples> history{};
    EXPECT_EQ(p.Avg(history, 5), 5) << "off: unchanged";
    EXPECT_EQ(history, (std::array<float, Player::kSamples>{})) << "off: the history is not touched";

    p.Smooth = true;
    float total = 0;
    // One sample of 32 averaged over 32 slots gives 1 for as long as it stays in the window: this
    // call and the 31 in the loop. The call after that returns 0.
    EXPECT_FLOAT_EQ(p.Avg(history, 32), 1);
    total += 1;
    for (int i = 1; i < 32; ++i) {
        float out = p.Avg(history, 0);
        EXPECT_FLOAT_EQ(out, 1) << "frame " << i;
        total += out;
    }
    EXPECT_FLOAT_EQ(p.Avg(history, 0), 0) << "the sample has left the window";
    EXPECT_FLOAT_EQ(total, 32) << "the same total as one unsmoothed frame";
}

TEST(Player, SmoothedMouseTurnsTheViewSensitivityDegreesAFrameFor32Frames) {
    DemoWorld w;
    w.controls->Smooth = true;
    w.controls->Sensitivity = 2;
    w.Frames(1);
    Input::QueueMouseMotion({320, 0});  // "Mouse X" 32 for one frame
    // The motion of 32 is smoothed to 1 a frame and multiplied by the sensitivity of 2, so Yaw
    // grows by 2 degrees a frame and stops at 64.
    for (int i = 1; i <= 32; ++i) {
        w.Frames(1);
        EXPECT_NEAR(w.controls->Yaw, 2.0f * i, 1e-4f) << "frame " << i;
    }
    w.Frames(3);
    EXPECT_NEAR(w.controls->Yaw, 64, 1e-4f);
    // The view turned to the right: the camera looks along +X as much as it turned.
    Vector3 forward = w.camera->transform()->forward();
    // The sine of 64 degrees is about 0.9, so the bound leaves some room.
    EXPECT_GT(forward.x, 0.8f);
}

TEST(Player, TheCrosshairIs72PixelsSquareInTheMiddleAtHeight1080AndTheCursorIsLocked) {
    DemoWorld w;
    w.Frames(1);
    EXPECT_EQ(w.controls->CrosshairSize, 36);
    // The screen's middle is (960, 540). Taking 36 off each coordinate gives the corner (924,
    // 504), so at this height CrosshairSize is half of the side of 72.
    EXPECT_EQ(w.controls->CrosshairRect(), (Rect{924, 504, 72, 72}));
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
}

TEST(Player, SlowMotionWhileQIsHeldAndTheFixedStepComesBack) {
    DemoWorld w;
    w.Frames(1);
    // Read before Q is pressed, as the value that has to return after the release.
    const float step = Time::fixedDeltaTime();
    w.Key("q", true);
    // Several frames with the key held show that the factor does not build up: applied on each of
    // the three frames it would leave 1/64 of the step instead of 1/4.
    w.Frames(3);
    EXPECT_EQ(Time::timeScale(), 0.25f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), step * 0.25f);
    w.Key("q", false);
    w.Frames(1);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), step);
}

TEST(Player, TheUseKeyActsOncePerPressAndOnlyInTheZone) {
    DemoWorld w;
    ShatterableGlass* pane = w.Pane("Pane", {0, 1, -6});
    GameObject* zone = w.Zone("Use Zone", {0, 1, -20});
    auto* area = zone->AddComponent<UseArea>();
    area->Glass = pane;
    w.controls->UseAreas = {area};
    w.Frames(2);

    w.Key("e", true);  // pressed outside the zone: nothing
    w.Frames(2);
    EXPECT_FALSE(area->PlayerIsHere);
    EXPECT_FALSE(pane->broken());
    zone->transform()->SetPosition({0, 1, 0});  // the zone now holds the player, E still held
    w.Frames(3);
    EXPECT_TRUE(area->PlayerIsHere);
    EXPECT_FALSE(pane->broken()) << "holding E is no new press";
    w.Key("e", false);
    // A frame with the key up has to pass, or the next down would not count as a new press.
    w.Frames(1);
    w.Key("e", true);
    w.Frames(1);
    EXPECT_TRUE(pane->broken());
    zone->transform()->SetPosition({0, 1, -20});
    w.Frames(2);
    EXPECT_FALSE(area->PlayerIsHere) << "leaving the zone";
}

TEST(Player, JumpsOnlyFromTheGroundAndAgainAtOnceOnLandingWhileHeld) {
    DemoWorld w;
    w.Frames(30);
    ASSERT_TRUE(w.player->GetComponent<CharacterController>()->isGrounded());
    w.Key("space", true);
    w.Frames(1);
    const float jump = w.controls->JumpSpeed;
    // The fall is already applied in the frame of the jump, so the speed is one frame's worth of
    // FallSpeed below JumpSpeed.
    EXPECT_NEAR(w.controls->MoveDirection.y, jump - w.controls->FallSpeed * kDt, 1e-4f);
    // In the air the held button does nothing: the upward speed only falls until landing.
    float previous = w.controls->MoveDirection.y;
    int airborne = 0;
    // The limit of 200 frames keeps the loop from running forever if the player never lands; the
    // assertion after it then fails.
    while (!w.player->GetComponent<CharacterController>()->isGrounded() && airborne < 200) {
        w.Frames(1);
        ++airborne;
        // The landing frame is left out of the comparison, since the speed has to keep falling
        // only while airborne.
        if (!w.player->GetComponent<CharacterController>()->isGrounded()) {
            EXPECT_LT(w.controls->MoveDirection.y, previous);
            previous = w.controls->MoveDirection.y;
        }
    }
    ASSERT_LT(airborne, 200);
    // More than a third of a second in the air, so this was a real jump and not a brief loss of
    // ground contact.
    EXPECT_GT(airborne, 20);
    w.Frames(1);
    EXPECT_NEAR(w.controls->MoveDirection.y, jump - w.controls->FallSpeed * kDt, 1e-4f) << "up again at once";
}

TEST(Gun, FiresOncePerPressAndBreaksOnlyTaggedGlass) {
    DemoWorld w;
    ShatterableGlass* plain = w.Pane("Plain Glass", {0, 1.7f, -4}, "Untagged");
    auto* gun = w.camera->AddComponent<Gun>();
    w.Frames(2);
    Input::QueueMouseButton(0, true);
    w.Frames(5);
    EXPECT_EQ(gun->shots(), 1) << "holding the button fires once";
    EXPECT_FALSE(plain->broken()) << "a pane without the tag only takes the shot";
    Input::QueueMouseButton(0, false);
    w.Frames(1);

    // The untagged pane stands where the next one goes and would take the second shot, so it has
    // to be removed first.
    Destroy(plain->gameObject());
    ShatterableGlass* pane = w.Pane("Pane", {0, 1.7f, -4});
    w.Frames(1);
    Input::QueueMouseButton(0, true);
    w.Frames(1);
    EXPECT_EQ(gun->shots(), 2);
    EXPECT_TRUE(pane->broken());
    EXPECT_FALSE(pane->shards().empty());
}

TEST(Trigger, BreaksItsPaneAndGoesAndWithoutAPaneStillGoes) {
    DemoWorld w;
    ShatterableGlass* pane = w.Pane("Pane", {0, 1, -6});
    GameObject* withPane = w.Zone("Zone", {0, 1, -20});
    withPane->AddComponent<Trigger>()->Glass = pane;
    GameObject* empty = w.Zone("Empty Zone", {5, 1, -20});
    empty->AddComponent<Trigger>();
    GameObject* crate = GameObject::Create("Crate", &w.scene);  // not the player: ignored
    crate->transform()->SetPosition({5, 1, -20});
    crate->AddComponent<BoxCollider>();
    // The crate lies inside the empty zone during these frames, which gives the zone the chance to
    // react to it wrongly.
    w.Frames(3);
    EXPECT_FALSE(empty->IsDestroyRequested());

    // A Ref reads as null once its object is destroyed, which lets the test see the zones go
    // without touching their raw pointers afterwards.
    Ref<GameObject> a(withPane), b(empty);
    withPane->transform()->SetPosition({0, 1, 0});
    w.Frames(2);
    EXPECT_TRUE(pane->broken());
    EXPECT_FALSE(a.get()) << "the zone acted once and is gone";
    empty->transform()->SetPosition({0, 1, 0});
    w.Frames(2);
    EXPECT_FALSE(b.get()) << "a zone without a pane still goes";
}

TEST(Door, TurnsAboutItsUpAxisAtItsSpeed) {
    DemoWorld w;
    GameObject* door = GameObject::Create("Door", &w.scene);
    door->AddComponent<Door>()->Speed = 90;
    w.Frames(30);
    // 90 degrees a second over 30 frames of 1/60 second makes 45. The absolute value accepts a
    // turn in either direction.
    EXPECT_NEAR(std::fabs(door->transform()->localEulerAngles().y), 45, 0.01f);
}

#include <gtest/gtest.h>

#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "tests/engine/physics/PhysicsScene.h"

using namespace Engine;

namespace {

using Journal = std::vector<std::string>;

// Records the trigger calls its object receives as "<object> enter <other object>".
class TriggerProbe : public Component {
  public:
    Journal* journal = nullptr;
    bool destroyOnEnter = false;
    void OnTriggerEnter(Collider& other) override {
        Note("enter", other);
        if (destroyOnEnter) Destroy(gameObject());
    }
    void OnTriggerExit(Collider& other) override { Note("exit", other); }

  private:
    void Note(const char* what, Collider& other) {
        if (journal) journal->push_back(gameObject()->name() + " " + what + " " + other.gameObject()->name());
    }
};

TriggerProbe* Probe(GameObject* o, Journal& journal) {
    auto* probe = o->AddComponent<TriggerProbe>();
    probe->journal = &journal;
    return probe;
}

// A 2x2x2 zone at the origin with a probe, and a 1x1x1 crate with a probe, well outside.
struct ZoneFixture : ::testing::Test {
    Journal journal;  // outlives the world, whose teardown may still report exits
    PhysicsScene world;
    BoxCollider* zone = nullptr;
    BoxCollider* crate = nullptr;
    ZoneFixture() {
        zone = world.Box("Zone", {0, 0, 0}, {2, 2, 2});
        zone->isTrigger = true;
        crate = world.Box("Crate", {5, 0, 0}, {1, 1, 1});
        Probe(zone->gameObject(), journal);
        Probe(crate->gameObject(), journal);
    }
    Journal Take() { return std::exchange(journal, {}); }
};

}  // namespace

TEST_F(ZoneFixture, MovedObjectEntersOnceAndLeavesOnce) {
    world.Steps(2);
    EXPECT_TRUE(Take().empty());

    crate->transform()->SetPosition({1.2f, 0, 0});  // overlapping the zone's edge
    EXPECT_TRUE(Take().empty()) << "overlaps are found at the fixed step";
    world.Steps(1);
    EXPECT_EQ(Take(), (Journal{"Zone enter Crate", "Crate enter Zone"}));
    world.Steps(3);
    crate->transform()->SetPosition({0, 0, 0});  // deeper inside: still the same stay
    world.Steps(3);
    EXPECT_TRUE(Take().empty());

    crate->transform()->SetPosition({1.6f, 0, 0});  // just clear of the zone
    world.Steps(1);
    EXPECT_EQ(Take(), (Journal{"Zone exit Crate", "Crate exit Zone"}));
    world.Steps(2);
    EXPECT_TRUE(Take().empty());
}

// A world of solid colliders alone has nothing a step moves or reports, so its steps leave the
// colliders' shapes and poses to the next query. A collider made a trigger there takes part in
// the very next step, and one made solid again still ends its overlaps.
TEST_F(ZoneFixture, ATriggerMadeInAWorldOfSolidsTakesPartInTheNextStep) {
    zone->isTrigger = false;
    world.Steps(2);
    crate->transform()->SetPosition({1.2f, 0, 0});
    world.Steps(2);
    EXPECT_TRUE(Take().empty()) << "solids report nothing";
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{{1.5f, 5, 0}, {0, -1, 0}}, hit)) << "a query sees the crate where it is";
    EXPECT_EQ(hit.collider, crate);

    crate->transform()->SetPosition({1.3f, 0, 0});  // moved since the query
    zone->isTrigger = true;
    world.Steps(1);
    EXPECT_EQ(Take(), (Journal{"Zone enter Crate", "Crate enter Zone"}));

    crate->transform()->SetPosition({1.6f, 0, 0});  // clear of the zone
    zone->isTrigger = false;
    world.Steps(1);
    EXPECT_EQ(Take(), (Journal{"Zone exit Crate", "Crate exit Zone"}));
    world.Steps(2);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ZoneFixture, FallingBodyPassesThroughTheZone) {
    crate->transform()->SetPosition({0, 3, 0});
    crate->gameObject()->AddComponent<Rigidbody>();
    int enteredAt = -1, leftAt = -1;
    for (int step = 0; step < 60; ++step) {
        world.Steps(1);
        for (const std::string& line : Take()) {
            if (line == "Zone enter Crate") enteredAt = enteredAt < 0 ? step : -100;
            if (line == "Zone exit Crate") leftAt = leftAt < 0 ? step : -100;
        }
    }
    // From y=3 the crate's bottom reaches the zone's top (y=1) after 1.5 m of fall, and its top
    // leaves the zone's bottom (y=-1) after 4.5 m.
    auto stepsToFall = [](float metres) { return std::sqrt(2 * metres / 9.81f) / 0.02f; };
    EXPECT_NEAR(enteredAt, stepsToFall(1.5f), 2);
    EXPECT_NEAR(leftAt, stepsToFall(4.5f), 2);
}

TEST_F(ZoneFixture, DeactivationAndDestructionEndTheOverlap) {
    crate->transform()->SetPosition({0.5f, 0, 0});
    world.Steps(1);
    ASSERT_EQ(Take().size(), 2u);

    // The side going away hears nothing; the one staying hears the exit at once.
    crate->gameObject()->SetActive(false);
    EXPECT_EQ(Take(), (Journal{"Zone exit Crate"}));
    world.Steps(2);
    EXPECT_TRUE(Take().empty());
    crate->gameObject()->SetActive(true);
    world.Steps(1);
    EXPECT_EQ(Take(), (Journal{"Zone enter Crate", "Crate enter Zone"}));

    zone->gameObject()->SetActive(false);
    EXPECT_EQ(Take(), (Journal{"Crate exit Zone"}));
    zone->gameObject()->SetActive(true);
    world.Steps(1);
    EXPECT_EQ(Take().size(), 2u);

    // Disabling only the collider: the object's other components still hear it.
    crate->SetEnabled(false);
    EXPECT_EQ(Take(), (Journal{"Zone exit Crate", "Crate exit Zone"}));
    crate->SetEnabled(true);
    world.Steps(1);
    EXPECT_EQ(Take().size(), 2u);

    Destroy(crate->gameObject());
    EXPECT_TRUE(Take().empty());
    world.Steps(1);  // freed at the end of this frame
    EXPECT_EQ(Take(), (Journal{"Zone exit Crate"}));
    world.Steps(2);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ZoneFixture, ZoneThatDestroysItselfOnEntry) {
    // The one-shot zone of the glass demo: it goes on the first entry and the visitor hears it leave.
    zone->gameObject()->GetComponent<TriggerProbe>()->destroyOnEnter = true;
    crate->transform()->SetPosition({0, 0, 0});
    world.Steps(1);
    EXPECT_EQ(Take(), (Journal{"Zone enter Crate", "Crate enter Zone", "Crate exit Zone"}));
    world.Steps(2);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(world.scene.Find("Zone"), nullptr);
}

TEST_F(ZoneFixture, TriggersIgnoreEachOtherAndTheirOwnObject) {
    auto* inner = world.Box("Inner", {0, 0, 1.2f}, {1, 1, 1});  // overlapping the zone
    inner->isTrigger = true;
    Probe(inner->gameObject(), journal);
    // A solid collider on the zone's own object is part of it, not a visitor.
    zone->gameObject()->AddComponent<SphereCollider>()->radius = 0.2f;
    world.Steps(3);
    EXPECT_TRUE(Take().empty());

    crate->transform()->SetPosition({0.4f, 0, 0.6f});  // in both zones, touching the sphere
    world.Steps(1);
    Journal entered = Take();
    std::sort(entered.begin(), entered.end());
    EXPECT_EQ(entered,
              (Journal{"Crate enter Inner", "Crate enter Zone", "Inner enter Crate", "Zone enter Crate"}));
}

TEST_F(ZoneFixture, CharacterControllerIsReported) {
    GameObject* player = world.Object("Player", {-5, 0, 0});
    player->SetTag("Player");
    auto* controller = player->AddComponent<CharacterController>();
    Probe(player, journal);
    world.Steps(1);
    for (int i = 0; i < 40; ++i) {  // from x=-5 through the zone to x=3
        controller->Move({0.2f, 0, 0});
        world.Steps(1);
    }
    Journal lines = Take();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Zone enter Player");
    EXPECT_EQ(lines[2], "Zone exit Player");
}

// Glass panes: the cut covers the pane exactly once with convex pieces, the break turns the pane
// into falling shards that come to rest on the floor and are removed after their time, and a pane
// breaks once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/effects/ShatterableGlass.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "tests/engine/physics/PhysicsScene.h"

using namespace Engine;

namespace {

// Checks the glass at two levels: the polygons that CutPane returns for a size, hit point and
// seed, and a whole pane broken in a physics scene. Cross and Area judge the polygons by signed
// area, so winding, convexity and coverage all rest on counter-clockwise order. Pane sets up a
// floor and a pane for the other tests, which call Shatter or send the Shatter3D message and then
// look at the renderer, collider, shards and log. The life of the shards is followed by running
// fixed steps, and its checks depend on that order.
float Cross(Vector2 a, Vector2 b) {
    return a.x * b.y - a.y * b.x;
}

// Sums the cross products of neighbouring corners, with the modulo closing the outline, and halves
// the result. The unit square taken counter-clockwise gives 0 + 1 + 1 + 0 = 2, so an area of 1;
// clockwise it would be -1, which is how the callers detect a wrong winding.
float Area(const std::vector<Vector2>& p) {
    float twice = 0;
    for (std::size_t i = 0; i < p.size(); ++i) twice += Cross(p[i], p[(i + 1) % p.size()]);
    return twice * 0.5f;
}

struct Pane {
    PhysicsScene world;
    GameObject* pane = nullptr;
    ShatterableGlass* glass = nullptr;

    explicit Pane(Vector3 position = {0, 1.5f, 0}) {
        // The floor is one unit thick and centred at -0.5, so its top is at y 0 and the shards'
        // heights can be compared with zero. The pane is 2 high around y 1.5, so its lower edge
        // hangs 0.5 above the floor.
        world.Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
        pane = world.Object("Pane", position);
        pane->transform()->localScale = Vector3(1.2f, 2.0f, 0.03f);
        pane->AddComponent<MeshRenderer>();
        pane->AddComponent<BoxCollider>();
        glass = pane->AddComponent<ShatterableGlass>();
        // The steps in the falling test are timed against these two values: the shards stay for 3
        // s, then fade for 1 s. Changing either one means changing those step counts.
        glass->shardLifetime = 3;
        glass->fadeTime = 1;
    }
};

}  // namespace

TEST(ShatterableGlass, TheCutCoversThePaneOnceWithConvexPieces) {
    struct Case {
        Vector2 size, hit;
        int rays, rings;
        std::uint32_t seed;
    };
    const Case cases[] = {
        {{1.2f, 2.0f}, {0, 0}, 9, 3, 1},         {{1.2f, 2.0f}, {0.3f, -0.7f}, 9, 3, 2},
        {{1.2f, 2.0f}, {0.6f, 1.0f}, 9, 3, 3},    // a corner
        {{1.2f, 2.0f}, {5, 5}, 9, 3, 4},          // outside: moved onto the corner
        {{4.3f, 2.5f}, {-2.1f, 0}, 12, 4, 5},     // an edge of a wide pane
        {{0.3f, 0.3f}, {0.01f, 0.02f}, 4, 1, 6},  // the fewest cracks
        {{2, 1}, {0.2f, 0.1f}, 32, 8, 7},         // the most
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size.x) + "x" + std::to_string(c.size.y) + " seed " +
                     std::to_string(c.seed));
        auto pieces = ShatterableGlass::CutPane(c.size, c.hit, c.rays, c.rings, c.seed);
        ASSERT_GE(int(pieces.size()), c.rays);
        // Each crack yields at least one piece. The upper bound allows two pieces per cell of the
        // grid of rays and rings, so 9 rays and 3 rings may give at most 54.
        EXPECT_LE(int(pieces.size()), 2 * c.rays * c.rings) << "a cell bent in at a corner is two pieces";
        float total = 0;
        for (const auto& piece : pieces) {
            ASSERT_GE(piece.size(), 3u);
            float area = Area(piece);
            EXPECT_GT(area, 0) << "counter-clockwise, not degenerate";
            total += area;
            for (std::size_t i = 0; i < piece.size(); ++i) {
                Vector2 a = piece[i], b = piece[(i + 1) % piece.size()], d = piece[(i + 2) % piece.size()];
                // Each turn from one edge to the next must be to the left. The small negative
                // allowance is for corners that are almost straight, where rounding can tip the
                // sign.
                EXPECT_GE(Cross(b - a, d - b), -1e-5f) << "convex at every corner";
                EXPECT_LE(std::fabs(a.x), c.size.x * 0.5f + 1e-4f);
                EXPECT_LE(std::fabs(a.y), c.size.y * 0.5f + 1e-4f);
            }
        }
        // For the 1.2 by 2 pane the areas must add up to 2.4 within 0.0024. The sum is meaningful
        // because each piece was found to have positive area and to lie within the pane.
        EXPECT_NEAR(total, c.size.x * c.size.y, c.size.x * c.size.y * 1e-3f) << "no gap, no overlap";
        auto again = ShatterableGlass::CutPane(c.size, c.hit, c.rays, c.rings, c.seed);
        EXPECT_EQ(again, pieces) << "the same seed cuts the same way";
    }
    EXPECT_NE(ShatterableGlass::CutPane({1, 1}, {0, 0}, 9, 3, 1),
              ShatterableGlass::CutPane({1, 1}, {0, 0}, 9, 3, 2));
    // Input that cannot be cut gives an empty list: a pane with no width, and 3 rays, one fewer
    // than the smallest number in the table.
    EXPECT_TRUE(ShatterableGlass::CutPane({0, 1}, {0, 0}, 9, 3, 1).empty());
    EXPECT_TRUE(ShatterableGlass::CutPane({1, 1}, {0, 0}, 3, 3, 1).empty());
}

TEST(ShatterableGlass, ShardsFallRestOnTheFloorThenFadeAndGo) {
    Pane p;
    const Vector3 push(0, 0, -1);
    ASSERT_TRUE(p.glass->Shatter({0.1f, 0.2f}, push));
    EXPECT_TRUE(p.glass->broken());
    EXPECT_FALSE(p.pane->GetComponent<MeshRenderer>()->enabled());
    EXPECT_FALSE(p.pane->GetComponent<BoxCollider>()->enabled()) << "shots pass where the pane was";
    auto shards = p.glass->shards();
    ASSERT_GE(shards.size(), 9u);
    for (GameObject* s : shards) {
        EXPECT_TRUE(s->GetComponent<Rigidbody>());
        ASSERT_TRUE(s->GetComponent<MeshCollider>());
        EXPECT_TRUE(s->GetComponent<MeshCollider>()->convex);
        EXPECT_FALSE(s->GetComponent<MeshRenderer>()->mesh()->triangles.empty());
    }
    EXPECT_FALSE(p.glass->Shatter({0, 0}, push)) << "a pane breaks once";
    EXPECT_EQ(p.glass->shards().size(), shards.size());

    // The blow pushes the shards near the hit harder than those far from it.
    p.world.Steps(1);
    GameObject *nearest = shards.front(), *farthest = shards.front();
    const Vector3 hit = p.pane->transform()->TransformPoint({0.1f, 0.2f, 0});
    for (GameObject* s : shards) {
        float d = glm::length(s->transform()->position() - hit);
        if (d < glm::length(nearest->transform()->position() - hit)) nearest = s;
        if (d > glm::length(farthest->transform()->position() - hit)) farthest = s;
    }
    // The push is along -Z, so the shard that was pushed harder has the smaller z velocity.
    EXPECT_LT(nearest->GetComponent<Rigidbody>()->velocity().z,
              farthest->GetComponent<Rigidbody>()->velocity().z);

    // Within the shards' time they come down and lie still on the floor.
    const int steps = int(2.5f / Time::fixedDeltaTime());
    p.world.Steps(steps);
    for (GameObject* s : p.glass->shards()) {
        float y = s->transform()->position().y;
        EXPECT_GT(y, -0.01f) << s->name() << " did not fall through the floor";
        EXPECT_LT(y, 0.1f) << s->name() << " lies on the floor";
        EXPECT_LT(glm::length(s->GetComponent<Rigidbody>()->velocity()), 0.2f) << s->name() << " is at rest";
    }
    // Then they fade and are gone.
    p.world.Steps(int(1.0f / Time::fixedDeltaTime()));
    ASSERT_FALSE(p.glass->shards().empty());
    EXPECT_LT(p.glass->shards().front()->GetComponent<MeshRenderer>()->activeMaterial()->color().a, 0.8f);
    p.world.Steps(int(1.2f / Time::fixedDeltaTime()));
    EXPECT_TRUE(p.glass->shards().empty());
}

TEST(ShatterableGlass, Shatter3DReadsAHitRecordOfTheEngineOrOfATaughtType) {
    struct GameHit {
        Vector3 where, towards;
    };
    // Registers a conversion from a type the engine does not know to GlassHit. It belongs to the
    // class and not to one pane, so it is made before the panes exist and serves the one built
    // afterwards.
    ShatterableGlass::AcceptHitType<GameHit>([](const GameHit& h) { return GlassHit{h.where, h.towards}; });
    {
        Pane p;
        EXPECT_TRUE(p.pane->SendMessage("Shatter3D", GlassHit{{0, 1.5f, 0}, {0, 0, -1}}));
        EXPECT_TRUE(p.glass->broken());
    }
    {
        Pane p;
        EXPECT_TRUE(p.pane->SendMessage("Shatter3D", GameHit{{0.2f, 1.0f, 0}, {0, 0, -1}}));
        EXPECT_TRUE(p.glass->broken());
    }
    {
        Pane p;
        LogCapture log;
        // No conversion is known for an int, so the message must leave the pane whole and log a
        // single line that names the object.
        p.pane->SendMessage("Shatter3D", 42);
        EXPECT_FALSE(p.glass->broken());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("Pane"), std::string::npos);
    }
}

TEST(ShatterableGlass, ASettingOutOfRangeLeavesThePaneWholeAndSaysSoOnce) {
    Pane p;
    // Two rays are below the minimum of four. The second call must fail as well but add no further
    // line, so a pane hit again and again does not flood the log.
    p.glass->rays = 2;
    LogCapture log;
    EXPECT_FALSE(p.glass->Shatter({0, 0}, {0, 0, -1}));
    EXPECT_FALSE(p.glass->Shatter({0, 0}, {0, 0, -1}));
    EXPECT_FALSE(p.glass->broken());
    EXPECT_TRUE(p.pane->GetComponent<MeshRenderer>()->enabled());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("rays"), std::string::npos);
    EXPECT_NE(log.lines[0].find("Pane"), std::string::npos);
}

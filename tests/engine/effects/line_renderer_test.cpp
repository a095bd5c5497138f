// LineRenderer: point list semantics and the camera-facing ribbon it builds.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Errors.h"
#include "engine/effects/EffectsModule.h"
#include "engine/effects/LineRenderer.h"
#include "tests/ModuleSetup.h"
#include "tests/engine/effects/EffectsWorld.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered =
    RegisterBeforeTests([] { Engine::RegisterEffectsModule(); });

using namespace Engine;

namespace {

constexpr float kEps = 1e-4f;

// Distance of `p` from the infinite line through a and b.
float DistanceToLine(Vector3 p, Vector3 a, Vector3 b) {
    // Needs a and b to differ, since normalizing a zero vector gives NaN.
    Vector3 d = glm::normalize(b - a);
    Vector3 v = p - a;
    // Taking away the part of v that runs along the line leaves the perpendicular part, whose
    // length is the distance.
    return glm::length(v - d * glm::dot(v, d));
}

// Each test gets a new world and line. The world has to be declared before the line, whose
// initializer uses it. There is no camera until a test makes one.
struct LineTest : ::testing::Test {
    EffectsWorld world;
    LineRenderer* line = world.Object("Line")->AddComponent<LineRenderer>();
};

}  // namespace

TEST_F(LineTest, ResizingKeepsTheFirstPointsAndNewOnesStartAtTheOrigin) {
    line->SetPositions({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    line->SetPositionCount(5);
    ASSERT_EQ(line->positionCount(), 5);
    EXPECT_EQ(line->GetPosition(2), Vector3(7, 8, 9));
    EXPECT_EQ(line->GetPosition(3), Vector3(0));
    EXPECT_EQ(line->GetPosition(4), Vector3(0));

    line->SetPositionCount(2);
    ASSERT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->GetPosition(0), Vector3(1, 2, 3));
    EXPECT_EQ(line->GetPosition(1), Vector3(4, 5, 6));

    line->SetPositionCount(-3);
    EXPECT_EQ(line->positionCount(), 0) << "a negative count is clamped";
}

TEST_F(LineTest, GrowingByOneAndSettingTheLastPointAppends) {
    // How a stroke on paper grows, one drag sample at a time.
    for (int i = 0; i < 4; ++i) {
        // The count has to grow first: with 2 points, index 2 is refused until the count is 3.
        line->SetPositionCount(line->positionCount() + 1);
        line->SetPosition(line->positionCount() - 1, {float(i), float(i * i), 0});
    }
    ASSERT_EQ(line->positionCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(line->GetPosition(i), Vector3(i, i * i, 0));
}

TEST_F(LineTest, IndicesOutsideThePointsAreRefusedByName) {
    line->SetPositions({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    // One index below the range, the first one past the end (equal to the count), and one far
    // beyond it.
    for (int bad : {-1, 3, 100}) {
        EXPECT_THROW(line->SetPosition(bad, {1, 1, 1}), ArgumentOutOfRangeError) << bad;
        // Caught by hand because the error's contents matter too: it must name the parameter and
        // quote the bad index. If nothing is thrown, the catch is skipped and ADD_FAILURE reports
        // it.
        try {
            line->GetPosition(bad);
            ADD_FAILURE() << "no error for index " << bad;
        } catch (const ArgumentOutOfRangeError& e) {
            EXPECT_EQ(e.ParamName(), "index");
            EXPECT_NE(std::string(e.what()).find(std::to_string(bad)), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(line->GetPosition(2), Vector3(2, 0, 0)) << "the points are untouched";
}

TEST_F(LineTest, RibbonHasTwoVerticesPerPointAndTwoTrianglesPerSegment) {
    auto* cam = world.MakeCamera();
    for (int n : {0, 1, 2, 3, 7}) {
        std::vector<Vector3> pts;
        // The zigzag turns a right angle at each inner point, which still shares one vertex pair
        // between segments. Much sharper turns split the joint and would change these counts.
        for (int i = 0; i < n; ++i) pts.push_back({float(i), float(i % 2), 0});
        line->SetPositions(pts);
        Mesh m;
        line->BakeMesh(m, cam);
        // Fewer than two points make no segment, so the mesh must be empty. Seven points give 14
        // vertices and 36 indices.
        int points = n < 2 ? 0 : n;
        EXPECT_EQ(m.vertices.size(), std::size_t(2 * points)) << n;
        EXPECT_EQ(m.normals.size(), m.vertices.size());
        EXPECT_EQ(m.uv.size(), m.vertices.size());
        // Without the check for zero points, 6 * (0 - 1) would wrap to a huge unsigned size.
        EXPECT_EQ(m.triangles.size(), std::size_t(points ? 6 * (points - 1) : 0)) << n;
    }
}

TEST_F(LineTest, WidthRunsFromStartToEndAlongTheLength) {
    auto* cam = world.MakeCamera();
    // Uneven spacing: the second point lies a quarter of the way along.
    line->SetPositions({{0, 0, 0}, {1, 0, 0}, {4, 0, 0}});
    // Blending by point index instead of by length would make the middle (0.2 + 0.2) x 2 = 0.8
    // wide, so the uneven spacing tells the two apart.
    line->startWidth = 0.2f;
    line->endWidth = 0.6f;
    line->widthMultiplier = 2;
    Mesh m;
    line->BakeMesh(m, cam);
    ASSERT_EQ(m.vertices.size(), 6u);
    // Vertices 2i and 2i + 1 are the two edges at point i. The mesh is captured by reference, so
    // the lambda measures whatever was baked last.
    auto width = [&](int i) { return glm::length(m.vertices[2 * i] - m.vertices[2 * i + 1]); };
    EXPECT_NEAR(width(0), 0.4f, kEps);
    EXPECT_NEAR(width(1), 0.6f, kEps) << "(0.2 + 0.4 / 4) x 2";
    EXPECT_NEAR(width(2), 1.2f, kEps);
    // The left vertex (first of a pair) is above a line running to the right, as the camera sees it.
    EXPECT_NEAR(m.vertices[0].y, 0.2f, kEps);
    EXPECT_NEAR(m.vertices[1].y, -0.2f, kEps);
    EXPECT_NEAR(m.vertices[0].x, 0, kEps);

    line->startWidth = -1;
    line->endWidth = -1;
    // Baking into a mesh already filled must replace its contents, or width(0) would still measure
    // the old 0.4.
    line->BakeMesh(m, cam);
    EXPECT_NEAR(width(0), 0, kEps) << "negative widths count as 0";
}

TEST_F(LineTest, RibbonFacesTheCameraFromAnyViewpoint) {
    line->SetPositions({{-1, 0, 0}, {0, 1, 0.5f}, {1, 0, -0.5f}, {2, 2, 0}});
    struct Case {
        Vector3 position, euler;
        bool ortho;
    };
    for (Case c : {Case{{0, 0, 10}, {0, 0, 0}, true}, Case{{0, 0, 10}, {0, 0, 0}, false},
                   Case{{8, 3, 0}, {0, 90, 0}, false}, Case{{0, 10, 0}, {-90, 0, 0}, true},
                   Case{{-5, 4, -6}, {-30, -140, 0}, false}}) {
        // Each viewpoint has its own world, so its camera is the only one there. The fixture's
        // line only lends its points.
        EffectsWorld w;
        auto* cam = w.MakeCamera(c.position, c.euler, c.ortho);
        auto* l = w.Object("Line")->AddComponent<LineRenderer>();
        l->SetPositions(line->positions());
        Mesh m;
        l->BakeMesh(m, cam);
        for (std::size_t t = 0; t < m.triangles.size() / 3; ++t) {
            Vector3 a = m.vertices[m.triangles[3 * t]];
            // An orthographic camera sees everything along one direction, while a perspective one
            // needs the direction from the vertex itself. Any corner of the triangle would do,
            // because moving within its plane does not change the dot product with its normal.
            Vector3 toCam = c.ortho ? -cam->transform()->forward() : c.position - a;
            EXPECT_GT(glm::dot(TriangleNormal(m, t), toCam), 0)
                << "triangle " << t << " from " << c.position.x << "," << c.position.y << "," << c.position.z;
        }
        for (std::size_t i = 0; i < m.vertices.size(); ++i) {
            Vector3 toCam =
                c.ortho ? -cam->transform()->forward() : glm::normalize(c.position - m.vertices[i]);
            // For unit vectors, 0.99 allows the normal to lean about 8 degrees away from the
            // viewer.
            EXPECT_GT(glm::dot(m.normals[i], toCam), 0.99f) << "normals point at the viewer";
        }
    }
}

TEST_F(LineTest, SharpCornersKeepTheirWidthOnBothSegments) {
    auto* cam = world.MakeCamera();
    line->SetPositions({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    line->startWidth = line->endWidth = 0.2f;
    Mesh m;
    line->BakeMesh(m, cam);
    // The pair lies on the corner's bisector, at (0.9, 0.1) and (1.1, -0.1). That is about 0.28
    // apart, more than the width of 0.2, and the stretch is what keeps both segments from
    // narrowing at the turn.
    for (int side : {2, 3}) {  // the corner's two vertices
        EXPECT_NEAR(DistanceToLine(m.vertices[side], {0, 0, 0}, {1, 0, 0}), 0.1f, kEps);
        EXPECT_NEAR(DistanceToLine(m.vertices[side], {1, 0, 0}, {1, 1, 0}), 0.1f, kEps);
    }
    EXPECT_NEAR(m.vertices[2].x, 0.9f, kEps) << "the left side is the inside of a left turn";
    EXPECT_NEAR(m.vertices[2].y, 0.1f, kEps);
}

TEST_F(LineTest, RepeatedPointsGiveAFiniteRibbon) {
    auto* cam = world.MakeCamera();
    for (const std::vector<Vector3>& pts :
         std::vector<std::vector<Vector3>>{{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}},
                                           {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}},
                                           {{2, 2, 2}, {2, 2, 2}},
                                           {{0, 0, 0}, {0, 0, 5}}}) {  // straight at the camera
        // Each list has a place where a direction cannot be worked out simply: a segment of no
        // length, a whole line of no length, or a segment parallel to the view, whose cross
        // product with it is zero. Normalizing any of these would spread NaN into the vertices.
        line->SetPositions(pts);
        Mesh m;
        line->BakeMesh(m, cam);
        for (Vector3 v : m.vertices)
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << pts.size();
        EXPECT_NEAR(glm::length(m.vertices[0] - m.vertices[1]), 0.1f, kEps) << "the default width";
    }
}

TEST_F(LineTest, LocalPointsFollowTheObjectWhileWidthsStayInWorldUnits) {
    auto* cam = world.MakeCamera();
    Transform* t = line->transform();
    // The point (1, 0, 0) is doubled to (2, 0, 0), turned to (0, 2, 0), then moved to (10, 2, 0).
    t->localPosition = {10, 0, 0};
    t->localRotation = EulerDegrees({0, 0, 90});
    t->localScale = {2, 2, 2};
    line->SetPositions({{0, 0, 0}, {1, 0, 0}});
    line->startWidth = line->endWidth = 0.5f;

    line->useWorldSpace = false;
    Mesh local;
    line->BakeMesh(local, cam);
    // The edges lie equally far on either side of the line, so the middle of a pair gives back the
    // point itself.
    Vector3 mid0 = (local.vertices[0] + local.vertices[1]) / 2.0f,
            mid1 = (local.vertices[2] + local.vertices[3]) / 2.0f;
    EXPECT_NEAR(glm::distance(mid0, Vector3(10, 0, 0)), 0, kEps);
    EXPECT_NEAR(glm::distance(mid1, Vector3(10, 2, 0)), 0, kEps) << "turned a quarter and doubled";
    // If the object's scale reached the width, this would be 1.0.
    EXPECT_NEAR(glm::length(local.vertices[0] - local.vertices[1]), 0.5f, kEps);

    line->useWorldSpace = true;
    Mesh worldMesh;
    line->BakeMesh(worldMesh, cam);
    mid1 = (worldMesh.vertices[2] + worldMesh.vertices[3]) / 2.0f;
    EXPECT_NEAR(glm::distance(mid1, Vector3(1, 0, 0)), 0, kEps) << "world points ignore the transform";
}

TEST_F(LineTest, DrawnMeshIsTheRibbonInObjectSpace) {
    auto* cam = world.MakeCamera({1, 2, 10}, {0, 0, 0}, false);
    Transform* t = line->transform();
    t->localPosition = {3, -1, 2};
    t->localRotation = EulerDegrees({20, 40, 10});
    t->localScale = {1, 3, 0.5f};
    line->SetPositions({{0, 0, 0}, {1, 1, 0}, {2, 0, 1}});
    for (bool worldSpace : {true, false}) {
        line->useWorldSpace = worldSpace;
        // UpdateMesh fills the line's own mesh in object space, while BakeMesh writes world
        // positions. Applying the model matrix to the first must give the second in both modes, or
        // the line would be drawn out of place.
        line->UpdateMesh(cam);
        Mesh baked;
        line->BakeMesh(baked, cam);
        auto drawn = line->mesh();
        ASSERT_EQ(drawn->vertices.size(), baked.vertices.size());
        Matrix4 model = t->LocalToWorldMatrix();
        for (std::size_t i = 0; i < baked.vertices.size(); ++i)
            EXPECT_NEAR(glm::distance(Vector3(model * Vector4(drawn->vertices[i], 1)), baked.vertices[i]), 0,
                        1e-3f);
    }
}

TEST_F(LineTest, RebuildsOnlyWhenSomethingItDependsOnChanged) {
    auto* cam = world.MakeCamera();
    line->SetPositions({{0, 0, 0}, {1, 0, 0}});
    line->UpdateMesh(cam);
    // The first update has to come before this, so that the version belongs to a mesh that is
    // already built.
    unsigned v = line->mesh()->version();
    line->UpdateMesh(cam);
    EXPECT_EQ(line->mesh()->version(), v) << "nothing changed";

    // Moves v on after each change, so every step is compared with the rebuild just before it and
    // an earlier change cannot make a later one pass.
    auto expectRebuild = [&](const char* what, auto change) {
        change();
        line->UpdateMesh(cam);
        EXPECT_NE(line->mesh()->version(), v) << what;
        v = line->mesh()->version();
    };
    expectRebuild("a point", [&] { line->SetPosition(1, {2, 0, 0}); });
    expectRebuild("the width", [&] { line->endWidth = 0.3f; });
    expectRebuild("a colour", [&] { line->startColor = Color{1, 0, 0, 1}; });
    expectRebuild("the camera", [&] { cam->transform()->localPosition.x = 4; });
    // The points are still in world space here, yet turning the object matters: the mesh is stored
    // in object space and has to be worked out again to stay put in the world.
    expectRebuild("the object", [&] { line->transform()->localRotation = EulerDegrees({0, 0, 30}); });
    expectRebuild("the space", [&] { line->useWorldSpace = false; });
}

TEST_F(LineTest, TheFrameBuildsTheMeshForTheMainCamera) {
    auto* cam = world.MakeCamera();
    line->SetPositions({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    // Nothing calls UpdateMesh here; the tick alone must find the camera and build the ribbon.
    world.Frames(1, 1 / 60.0f);
    EXPECT_EQ(line->mesh()->vertices.size(), 6u);
    EXPECT_EQ(line->activeMaterial()->shader, "Unlit") << "a line without a material is unlit";
    EXPECT_FALSE(line->activeMaterial()->transparent);
    // One see-through end is enough, and the choice of blending must follow on the next frame, not
    // just when the line is first drawn.
    line->endColor = Color{1, 1, 1, 0.5f};
    world.Frames(1, 1 / 60.0f);
    EXPECT_TRUE(line->activeMaterial()->transparent) << "a see-through colour blends";
    (void)cam;
}

TEST_F(LineTest, ZeroScaleDrawsNothing) {
    auto* cam = world.MakeCamera();
    line->SetPositions({{0, 0, 0}, {1, 0, 0}});
    // A zero scale has no inverse, so world positions cannot be brought into object space. The
    // line must come out empty rather than with infinite or NaN vertices.
    line->transform()->localScale = {0, 0, 0};
    line->UpdateMesh(cam);
    EXPECT_TRUE(line->mesh()->triangles.empty());
    for (Vector3 v : line->mesh()->vertices) EXPECT_TRUE(std::isfinite(v.x));
}

TEST_F(LineTest, ATurnBackBreaksTheRibbonInsteadOfTwistingIt) {
    auto* cam = world.MakeCamera();
    // A scribble: right, nearly straight back, right again.
    line->SetPositions({{0, 0, 0}, {2, 0, 0}, {0, 0.2f, 0}, {2, 0.4f, 0}});
    // A shared pair at the first turn, about 174 degrees, would have to stretch roughly 1 unit
    // from the point for a half width of 0.05. Each such joint gets two pairs instead, one to end
    // a segment and one to start the next.
    line->startWidth = line->endWidth = 0.1f;
    Mesh m;
    line->BakeMesh(m, cam);
    EXPECT_EQ(m.vertices.size(), 4u * 2 + 2 * 2) << "both inner joints break";
    EXPECT_EQ(m.triangles.size(), 3u * 6);
    // The camera looks from +Z, so a quad whose edges crossed over would show up as a triangle
    // with negative z.
    for (std::size_t t = 0; t < m.triangles.size() / 3; ++t)
        EXPECT_GT(TriangleNormal(m, t).z, 0) << "triangle " << t << " faces the camera";
    // This covers the pairs at the broken joints too, which must not be stretched as a shared
    // corner's pair is.
    for (std::size_t i = 0; i + 1 < m.vertices.size(); i += 2)
        EXPECT_NEAR(glm::length(m.vertices[i] - m.vertices[i + 1]), 0.1f, kEps)
            << "square ends keep the width";
}

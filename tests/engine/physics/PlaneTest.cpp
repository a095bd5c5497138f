/*
 * Checks Plane against worked numbers: where a ray meets it, how far off a point lies and on which
 * side. A table drives the ray cases, and a reported meeting point is put back through
 * GetDistanceToPoint, so the two methods have to agree.
 */
#include <gtest/gtest.h>

#include "engine/physics/Plane.h"

using namespace Engine;

TEST(Plane, RayIntersection) {
    struct Case {
        const char* name;
        Plane plane;
        Ray ray;
        bool meets;
        float enter;
    };
    const Plane ground({0, 1, 0}, Vector3(0, 0, 0));
    const Plane wall({0, 0, 2}, Vector3(4, 7, -3));  // normal normalised, facing +Z
    const Case cases[] = {
        {"straight down onto the ground", ground, {{0, 5, 0}, {0, -1, 0}}, true, 5},
        {"slanting onto the ground", ground, {{0, 3, 0}, {0, -0.6f, 0.8f}}, true, 5},
        {"from below, through the back", ground, {{0, -2, 0}, {0, 1, 0}}, true, 2},
        {"away from the plane", ground, {{0, 5, 0}, {0, 1, 0}}, false, -5},
        {"parallel to it", ground, {{0, 5, 0}, {1, 0, 0}}, false, 0},
        {"lying in it", ground, {{0, 0, 0}, {1, 0, 0}}, false, 0},
        {"camera ray to a wall", wall, {{1, 1, 10}, {0, 0, -1}}, true, 13},
        {"direction not unit length", wall, {{1, 1, 10}, {0, 0, -4}}, true, 13},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a miss has to write enter too: -5 for a plane
        // behind the ray, 0 for a parallel one.
        float enter = 99;
        EXPECT_EQ(c.plane.Raycast(c.ray, enter), c.meets) << c.name;
        EXPECT_NEAR(enter, c.enter, 1e-5f) << c.name;
        if (c.meets) {
            // enter is a length, not a multiple of the direction: 13 along (0, 0, -4) made unit
            // length leads from z=10 to z=-3.
            Vector3 met = c.ray.origin + glm::normalize(c.ray.direction) * enter;
            EXPECT_NEAR(c.plane.GetDistanceToPoint(met), 0, 1e-5f) << c.name;
        }
    }
}

TEST(Plane, SidesAndDistances) {
    Plane wall({0, 0, 2}, Vector3(4, 7, -3));
    EXPECT_EQ(wall.normal, Vector3(0, 0, 1));
    EXPECT_FLOAT_EQ(wall.distance, 3);
    EXPECT_FLOAT_EQ(wall.GetDistanceToPoint({0, 0, 1}), 4);
    EXPECT_TRUE(wall.GetSide({0, 0, 0}));
    EXPECT_FALSE(wall.GetSide({0, 0, -5}));
    EXPECT_EQ(wall.ClosestPointOnPlane({2, 3, 5}), Vector3(2, 3, -3));
    EXPECT_EQ(Plane(Vector3(0, -3, 0), 2.0f).normal, Vector3(0, -1, 0));
}

// The interface line: one band per segment with square ends, in the widget's local space mapped
// to the screen; nothing for repeated points, a single point or no width.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Errors.h"
#include "engine/render/DrawList2D.h"
#include "engine/ui/UILineRenderer.h"

using namespace Engine;
using namespace Engine::UI;

namespace {

// Each call starts from a fresh list, so a test counts just the vertices of that one Populate. The
// matrix holds a translation and nothing else, so local points land on the screen moved by offset,
// unscaled and unturned. The list goes back by value; the pointer to it in ctx is of use only
// during the call.
DrawList2D Draw(UILineRenderer& line, Vector2 offset = {0, 0}) {
    DrawList2D list;
    UiDrawContext ctx;
    ctx.localToScreen = glm::translate(Matrix4(1), Vector3(offset, 0));
    ctx.list = &list;
    line.Populate({}, ctx);
    return list;
}

}  // namespace

TEST(UILineRenderer, EachSegmentIsABandWithSquareEndsHalfTheWidthPastItsPoints) {
    UILineRenderer line;
    line.width = 4;
    line.SetPositionCount(2);
    line.SetPosition(0, {10, 20, 0});
    line.SetPosition(1, {30, 20, 0});
    // With width 4 the band reaches 2 past its points on every side: x runs from 10 - 2 + 100 =
    // 108 to 30 + 2 + 100 = 132, and y from 20 - 2 + 200 = 218 to 222.
    DrawList2D list = Draw(line, {100, 200});
    ASSERT_EQ(list.vertices().size(), 4u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (auto& v : list.vertices()) {
        minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
        minY = std::min(minY, v.position.y), maxY = std::max(maxY, v.position.y);
    }
    EXPECT_FLOAT_EQ(minX, 108);
    EXPECT_FLOAT_EQ(maxX, 132);
    EXPECT_FLOAT_EQ(minY, 218);
    EXPECT_FLOAT_EQ(maxY, 222);
}

TEST(UILineRenderer, RepeatedPointsASinglePointAndNoWidthDrawNothing) {
    UILineRenderer line;
    line.SetPositionCount(1);
    EXPECT_TRUE(Draw(line).empty());
    line.SetPositionCount(3);  // three points at the origin
    EXPECT_TRUE(Draw(line).empty());
    // The points are now (0,0), (0,0) and (5,5), so the first segment still has no length and the
    // second gives the one quad.
    line.SetPosition(2, {5, 5, 0});
    EXPECT_EQ(Draw(line).vertices().size(), 4u) << "only the segment with a length draws";
    line.width = 0;
    EXPECT_TRUE(Draw(line).empty());
}

TEST(UILineRenderer, APointOutsideTheLineIsAnArgumentError) {
    UILineRenderer line;
    line.SetPositionCount(2);
    // With two points the valid indices are 0 and 1; index 2 is the first one past the end.
    EXPECT_THROW(line.SetPosition(2, {}), ArgumentOutOfRangeError);
    EXPECT_THROW(line.GetPosition(-1), ArgumentOutOfRangeError);
    EXPECT_FALSE(line.raycastTarget) << "ink must not take the finger from the sheet";
}

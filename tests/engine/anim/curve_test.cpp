/*
 * Checks the arithmetic and the JSON form of a keyframe curve. A key holds a time, a value, an
 * incoming and an outgoing tangent, and Evaluate runs a cubic Hermite segment between neighbouring
 * keys, holding the end values outside them. Curves are built from explicit keys, from points
 * whose tangents a mode works out, or from JSON through the codec. The parameterised suites feed
 * tables of cases into one test body each, for values by hand and for the errors that bad JSON
 * raises.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/anim/AnimModule.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/reflect/ReadContext.h"
#include "engine/render/RenderModule.h"
#include "tests/ModuleSetup.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered = RegisterBeforeTests([] {
    Engine::RegisterAnimModule();
    Engine::RegisterRenderModule();
});

using namespace Engine;

namespace {

// The file name goes into the context for error messages; nothing is opened. Bad content raises
// ContentError out of this helper, so a test using it fails at the call.
AnimationCurve ReadCurve(const char* json) {
    ReadContext ctx("curve.json", true);
    AnimationCurve curve;
    Codec<AnimationCurve>::Read(Json::parse(json), curve, ctx);
    return curve;
}

// Three keys with tangents chosen so that every Hermite basis term contributes.
AnimationCurve ThreeKeys() {
    return AnimationCurve({{0, 1, 0, 2}, {2, 3, -1, 0}, {3, 0, 0, 0}});
}

}  // namespace

struct CurvePoint {
    float time;
    float value;
};

// Each point is a time to sample ThreeKeys at and the value expected there.
class HermiteCurve : public ::testing::TestWithParam<CurvePoint> {};

TEST_P(HermiteCurve, EvaluatesToHandComputedValues) {
    EXPECT_NEAR(ThreeKeys().Evaluate(GetParam().time), GetParam().value, 1e-5f);
}

// For s = 1/4 the weights are 0.84375, 0.140625, 0.15625 and -0.046875, and tangents are scaled by
// the segment length 2: 0.84375 * 1 + 0.140625 * 2 * 2 + 0.15625 * 3 + 0.046875 * 2 * 1 = 1.96875.
// Leaving out the length would pass on [2, 3], which is 1 long, but fail here.
INSTANTIATE_TEST_SUITE_P(Cases, HermiteCurve,
                         ::testing::Values(CurvePoint{-1, 1},  // before the first key: the first value
                                           CurvePoint{0, 1},   // at keys: their values
                                           CurvePoint{2, 3}, CurvePoint{3, 0},
                                           CurvePoint{0.5f,
                                                      1.96875f},    // s = 1/4 on [0, 2]: all four basis terms
                                           CurvePoint{1, 2.75f},    // s = 1/2 on [0, 2]
                                           CurvePoint{2.5f, 1.5f},  // flat tangents on [2, 3]: halfway
                                           CurvePoint{10, 0}));     // after the last key: the last value

TEST(AnimationCurve, EmptyAndSingleKeyCurves) {
    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(0.5f), 0);
    EXPECT_EQ(empty.LastKeyTime(), 0);
    // The tangents of 1 must not matter: a lone key gives a constant, not a sloping line.
    AnimationCurve one({{4, 7, 1, 1}});
    EXPECT_EQ(one.Evaluate(-3), 7);
    EXPECT_EQ(one.Evaluate(40), 7);
    EXPECT_EQ(one.LastKeyTime(), 4);
}

TEST(AnimationCurve, LastKeyTimeAndKeyOrder) {
    // The keys are given out of order on purpose; the constructor sorts them.
    AnimationCurve curve({{3, 0, 0, 0}, {1, 5, 0, 0}});
    EXPECT_EQ(curve.LastKeyTime(), 3);
    EXPECT_EQ(curve.FirstKeyTime(), 1);
    // AddKey returns the index where the key lands in time order: 2 goes between 1 and 3, and 60
    // goes to the end.
    EXPECT_EQ(curve.AddKey({2, 9, 0, 0}), 1u);
    EXPECT_EQ(curve.AddKey({60, 1, 0, 0}), 3u);
    EXPECT_EQ(curve.LastKeyTime(), 60);
    EXPECT_EQ(curve.Evaluate(2), 9);
    curve.RemoveKey(3);
    curve.RemoveKey(99);  // past the end: nothing happens
    EXPECT_EQ(curve.LastKeyTime(), 3);
    EXPECT_EQ(curve.length(), 3u);
}

TEST(AnimationCurve, NotANumberTimeGivesTheFirstValue) {
    // Comparisons with NaN are false, so a search over key times could run off the keys; the
    // result is pinned to the first key's value, 1.
    EXPECT_EQ(ThreeKeys().Evaluate(std::numeric_limits<float>::quiet_NaN()), 1);
}

TEST(AnimationCurve, LinearTangentsGiveStraightSegments) {
    // The middle key needs different tangents on its two sides, 2 / 4 = 0.5 coming in and -2 / 1 =
    // -2 going out. With a single shared slope at least one segment would bend.
    AnimationCurve curve =
        AnimationCurve::FromPoints({{0, 0}, {4, 2}, {5, 0}}, AnimationCurve::TangentMode::Linear);
    EXPECT_NEAR(curve.Evaluate(1), 0.5f, 1e-6f);
    EXPECT_NEAR(curve.Evaluate(3), 1.5f, 1e-6f);
    EXPECT_NEAR(curve.Evaluate(4.5f), 1.0f, 1e-6f);
    EXPECT_NEAR(AnimationCurve::Linear(0, 10, 2, 20).Evaluate(0.5f), 12.5f, 1e-5f);
}

TEST(AnimationCurve, SmoothTangentsNeverOvershootMonotoneKeys) {
    // Catmull-Rom slopes would dip below 0 before t = 1 and rise above 1 after t = 2.
    AnimationCurve curve = AnimationCurve::FromPoints({{0, 0}, {1, 0}, {2, 1}, {3, 1}});
    EXPECT_EQ(curve.keys()[1].outTangent, 0);  // plateaus are flat
    EXPECT_EQ(curve.keys()[2].inTangent, 0);
    float previous = curve.Evaluate(0);
    // The slack of 1e-6 absorbs rounding between neighbouring samples; the bounds 0 and 1 have
    // none.
    for (float t = 0; t <= 3; t += 0.05f) {
        float v = curve.Evaluate(t);
        EXPECT_GE(v, previous - 1e-6f) << "at " << t;
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
        previous = v;
    }
    // An interior key between rising neighbours takes the slope of the parabola through the three
    // keys: (d0 * h1 + d1 * h0) / (h0 + h1) = (1 * 2 + 0.5 * 1) / 3.
    AnimationCurve rising = AnimationCurve::FromPoints({{0, 0}, {1, 1}, {3, 2}});
    // About 0.833, below the limit of 2 * 0.5 = 1, so the parabola's slope stands.
    EXPECT_NEAR(rising.keys()[1].inTangent, 2.5f / 3, 1e-6f);
    // ... limited to twice the smaller neighbouring slope.
    AnimationCurve steep = AnimationCurve::FromPoints({{0, 0}, {1, 10}, {2, 10.1f}});
    // The slopes are 10 and 0.1, so the parabola would give about 5.05 and overshoot; the limit is
    // 2 * 0.1 = 0.2.
    EXPECT_NEAR(steep.keys()[1].outTangent, 0.2f, 1e-4f);
}

TEST(AnimationCurveCodec, ShortFormsAndExplicitTangents) {
    // [time, value] pairs get smooth tangents; two keys make a straight line.
    EXPECT_NEAR(ReadCurve("[[0, 0], [60, 6]]").Evaluate(15), 1.5f, 1e-5f);
    // The three spellings of a key may be mixed in one list. The last key names no tangents and
    // gets zeros from the "flat" mode, which makes the curve equal to ThreeKeys.
    AnimationCurve full = ReadCurve(
        R"({"keys": [{"time": 0, "value": 1, "inTangent": 0, "outTangent": 2}, [2, 3, -1, 0], {"time": 3, "value": 0}],
            "tangents": "flat"})");
    EXPECT_EQ(full, ThreeKeys());
    // A key object may give one tangent; the other follows the curve's mode.
    AnimationCurve half =
        ReadCurve(R"({"keys": [{"time": 0, "value": 0, "outTangent": 3}, [1, 1]], "tangents": "linear"})");
    // The first key has no segment before it, so its incoming tangent takes the slope of the one
    // that follows, 1 / 1 = 1.
    EXPECT_EQ(half.keys()[0].inTangent, 1);
    EXPECT_EQ(half.keys()[0].outTangent, 3);
}

TEST(AnimationCurveCodec, WritesEveryTangentAndReadsItBack) {
    AnimationCurve original = AnimationCurve::FromPoints({{0, 0}, {1, 3}, {2, 1}, {5, 4}});
    Json json;
    // The tangents are written out even though a mode computed them, so reading does not have to
    // derive them again.
    Codec<AnimationCurve>::Write(original, json);
    ASSERT_TRUE(json.contains("keys"));
    EXPECT_TRUE(json["keys"][1].contains("inTangent"));
    ReadContext ctx("curve.json", true);
    AnimationCurve back;
    Codec<AnimationCurve>::Read(json, back, ctx);
    EXPECT_EQ(back, original);
}

struct BadCurve {
    const char* json;
    const char* field;
    const char* problem;
};

class BadCurveContent : public ::testing::TestWithParam<BadCurve> {};

TEST_P(BadCurveContent, ErrorNamesFieldAndExpectation) {
    ReadContext ctx("level.json", true);
    // The scope has to stay alive while reading: it puts "difficultyCurve" in front of each
    // reported path.
    auto scope = ctx.EnterField("difficultyCurve");
    AnimationCurve curve;
    try {
        Codec<AnimationCurve>::Read(Json::parse(GetParam().json), curve, ctx);
        FAIL() << "reading should fail";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.File(), "level.json");
        // The field path must match exactly, while the problem text needs to contain just the
        // given words.
        EXPECT_EQ(e.Field(), GetParam().field) << e.what();
        EXPECT_NE(e.Problem().find(GetParam().problem), std::string::npos) << e.what();
    }
}

// The path shows which JSON form was read: a bare list reports "[2]", the object form ".keys[0]".
// Keys out of order are an error in content, unlike in the constructor, and the later entry of the
// pair is blamed. An unknown member is reported under its own name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCurveContent,
    ::testing::Values(BadCurve{"[[0, 0], [2, 1], [1, 2]]", "difficultyCurve[2]", "ascending time order"},
                      BadCurve{"[[0, 0], [1]]", "difficultyCurve[1]", "expected a key [time, value]"},
                      BadCurve{R"([[0, "a"]])", "difficultyCurve[0]", "expected a number for the value"},
                      BadCurve{R"({"keys": [{"time": 1}]})", "difficultyCurve.keys[0]",
                               "needs a \"time\" and a \"value\""},
                      BadCurve{R"({"keys": [{"time": 1, "value": 0, "tangent": 1}]})",
                               "difficultyCurve.keys[0].tangent", "unknown key field"},
                      BadCurve{R"({"keys": [], "tangents": "curvy"})", "difficultyCurve.tangents",
                               "expected \"smooth\", \"linear\" or \"flat\""},
                      BadCurve{R"({"key": []})", "difficultyCurve.key", "unknown curve field"},
                      BadCurve{"3", "difficultyCurve", "expected a curve"}));

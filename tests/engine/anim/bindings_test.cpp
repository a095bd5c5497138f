/*
 * Drives animation curves into live component fields and checks which property names can be bound
 * at all. Most tests put an Animation on an object, play a clip by its name and tick the runtime,
 * then read the sampled values from the component that each curve names by type. The first tick
 * after Play does not advance the clip, so two ticks of 0.25 land on 0.25 s; the expected numbers
 * depend on that. Lookups through Find and PropertyNames need no clip and are checked on their
 * own.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationBindings.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/MeshRenderer.h"
#include "tests/engine/anim/AnimWorld.h"

using namespace Engine;

namespace {

// Finish runs last, once the name and the curves are in place. Each clip made here is called
// "Clip", the name that PlayOn asks for.
std::shared_ptr<AnimationClip> MakeClip(std::vector<ClipCurve> curves) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Clip";
    clip->curves = std::move(curves);
    clip->Finish();
    return clip;
}

// Play finds the clip by name, so the clip has to be in the list first.
Animation* PlayOn(GameObject* o, std::shared_ptr<AnimationClip> clip) {
    auto* animation = o->AddComponent<Animation>();
    animation->clips.push_back(std::move(clip));
    animation->Play("Clip");
    return animation;
}

}  // namespace

using AnimationBindingsTest = AnimWorld;

// Modules register their own properties; a registration from a test stands in for one here.
struct Gauge : Component {
    float level = 0;
    Color tint;
};

TEST_F(AnimationBindingsTest, RegisteredBindingsAnimateOtherModulesProperties) {
    // Gauge describes no fields of its own, so this getter and setter pair is how a curve on
    // "level" reaches it.
    AnimationBindings::RegisterFloat<Gauge>(
        "Gauge", "level", [](Gauge& g) { return g.level; }, [](Gauge& g, float v) { g.level = v; });
    // The colour name arrives as an argument at run time, so one registration serves any name
    // after "material.". The setter takes a whole colour, which is why a getter is needed too: a
    // curve on one channel must keep the other three.
    AnimationBindings::RegisterNamedColor<Gauge>(
        "Gauge", "material", [](Gauge& g, const std::string&) { return g.tint; },
        [](Gauge& g, const std::string& name, const Color& c) {
            if (name == "_Color") g.tint = c;
        });
    // The path splits into the registered prefix, the colour's name and a channel letter. Channels
    // count from 0 in the order r, g, b, a, so "a" is 3.
    auto match = AnimationBindings::Find("Gauge", "material._Color.a");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->name, "_Color");
    EXPECT_EQ(match->channel, 3);
    EXPECT_FALSE(AnimationBindings::Find("Gauge", "material._Color"));  // a colour needs a channel
    EXPECT_FALSE(AnimationBindings::Find("Gauge", "material.a.b.c"));

    GameObject* o = Object("Meter");
    auto* gauge = o->AddComponent<Gauge>();
    gauge->tint = {0.2f, 0.4f, 0.6f, 1};
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Pulse";
    clip->curves.push_back({"", "Gauge", "level", AnimationCurve::Linear(0, 0, 1, 1)});
    clip->curves.push_back({"", "Gauge", "material._Color.a", AnimationCurve::Linear(0, 1, 1, 0)});
    clip->Finish();
    // A true result would mean a problem with the clip, so the test stops here rather than play
    // it.
    ASSERT_FALSE(clip->Validate());
    EXPECT_EQ(clip->length, 1);
    auto* animation = o->AddComponent<Animation>();
    animation->clips.push_back(clip);
    animation->Play("Pulse");
    rt.Tick(0.25f);
    rt.Tick(0.25f);
    // At 0.25 s the rising line gives 0.25 and the falling one 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(gauge->level, 0.25f);
    EXPECT_FLOAT_EQ(gauge->tint.a, 0.75f);
    EXPECT_FLOAT_EQ(gauge->tint.g, 0.4f);  // channels without a curve are left as they are
}

// A described type that registers nothing with the animation module: its fields are animatable
// by their keys.
struct Dial : Component {
    float level = 0;
    Color tint{0.2f, 0.4f, 0.6f, 1};
    bool lit = false;
    Quaternion turn{1, 0, 0, 0};
    Vector4 span{0, 0, 0, 0};
    int notches = 3;
    // The string is the key a curve uses, and the braces add a further accepted spelling: "amount"
    // reaches level as well.
    static void Describe(Fields<Dial>& f) {
        f("level", &Dial::level, {"amount"});
        f("tint", &Dial::tint);
        f("lit", &Dial::lit);
        f("turn", &Dial::turn);
        f("span", &Dial::span);
        f("notches", &Dial::notches);
    }
};
// Registration happens in the initialiser, during static initialisation, so the type is known by
// the time a test names it in a curve. The constant itself is not read.
[[maybe_unused]] const bool registeredDial = TypeRegistry::RegisterComponent<Dial>("Dial");

TEST_F(AnimationBindingsTest, DescribedFieldsAnimateByTheirKeysWithoutARegistration) {
    GameObject* o = Object("Dial");
    auto* dial = o->AddComponent<Dial>();
    // Compound fields take one curve per channel. The one for turn.y is an Euler angle in degrees,
    // not a quaternion component: 90 at 1 s gives 22.5 at 0.25 s.
    PlayOn(o, MakeClip({{"", "Dial", "amount", AnimationCurve::Linear(0, 0, 1, 1)},  // an alias
                        {"", "Dial", "tint.a", AnimationCurve::Linear(0, 1, 1, 0)},
                        {"", "Dial", "lit", AnimationCurve({{0, 0, 0, 0}, {0.5f, 1, 0, 0}})},
                        {"", "Dial", "turn.y", AnimationCurve::Linear(0, 0, 1, 90)},
                        {"", "Dial", "span.w", AnimationCurve::Linear(0, 0, 1, 8)},
                        {"", "Dial", "enabled", AnimationCurve({{0, 1, 0, 0}, {0.75f, 0, 0, 0}})}}));
    rt.Tick(0.25f);
    rt.Tick(0.25f);
    EXPECT_FLOAT_EQ(dial->level, 0.25f);
    EXPECT_FLOAT_EQ(dial->tint.a, 0.75f);
    EXPECT_FLOAT_EQ(dial->tint.g, 0.4f);
    // The curve itself is at 0.5 here, halfway between its keys, yet the bool still holds the
    // first key's value.
    EXPECT_FALSE(dial->lit);
    EXPECT_NEAR(ToEulerDegrees(dial->turn).y, 22.5f, 1e-3);
    EXPECT_FLOAT_EQ(dial->span.w, 2);
    EXPECT_TRUE(dial->enabled());
    // This tick reaches 0.5 s, the time of lit's second key; the next one reaches 0.75 s, where
    // enabled drops to 0.
    rt.Tick(0.25f);
    EXPECT_TRUE(dial->lit);
    rt.Tick(0.25f);
    EXPECT_FALSE(dial->enabled());
    EXPECT_EQ(dial->notches, 3);

    // Whole numbers do not blend; channels must exist; names are listed for errors.
    EXPECT_FALSE(AnimationBindings::Find("Dial", "notches"));
    EXPECT_FALSE(AnimationBindings::Find("Dial", "tint"));
    EXPECT_FALSE(AnimationBindings::Find("Dial", "level.x"));
    // A rotation is bound through its Euler angles, so it offers x, y and z but no w, although the
    // quaternion stores one.
    EXPECT_FALSE(AnimationBindings::Find("Dial", "turn.w"));
    EXPECT_TRUE(AnimationBindings::Find("Dial", "lit")->binding->discrete);
    auto names = AnimationBindings::PropertyNames("Dial");
    for (const char* name : {"level", "tint.r", "lit", "turn.z", "span.w", "enabled"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(std::find(names.begin(), names.end(), "notches"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "amount"), names.end());  // aliases read, not listed
}

TEST_F(AnimationBindingsTest, MaterialPropertiesChangeOnlyTheAnimatedRenderer) {
    auto shared = std::make_shared<Material>("Bar");
    shared->SetFloat("_Level", 0.9f);
    shared->SetColor("_Color0", {1, 0, 0, 1});
    GameObject* bar = Object("Bar");
    GameObject* other = Object("Other");
    auto* animated = bar->AddComponent<MeshRenderer>();
    auto* untouched = other->AddComponent<MeshRenderer>();
    // Both renderers start from the same Material object, so a write into it would show on the
    // other renderer and in the checks on shared below.
    animated->SetMaterial(shared);
    untouched->SetMaterial(shared);
    PlayOn(bar, MakeClip({{"", "MeshRenderer", "material._Level", AnimationCurve::Linear(0, 0, 1, 1)},
                          {"", "MeshRenderer", "material._Color0.a", AnimationCurve::Linear(0, 1, 1, 0)},
                          {"", "MeshRenderer", "enabled", AnimationCurve({{0, 1, 0, 0}, {0.5f, 0, 0, 0}})}}));
    rt.Tick(0.25f);
    rt.Tick(0.25f);
    EXPECT_FLOAT_EQ(animated->activeMaterial()->GetFloat("_Level"), 0.25f);
    EXPECT_EQ(animated->activeMaterial()->GetColor("_Color0"), (Color{1, 0, 0, 0.75f}));
    // The enabled curve is also at 0.5 here, but falling, and the flag stays true, whereas lit
    // stays false at the same value while rising. A discrete binding therefore holds the last key
    // passed instead of rounding.
    EXPECT_TRUE(animated->enabled());
    rt.Tick(0.25f);
    EXPECT_FALSE(animated->enabled());
    EXPECT_FLOAT_EQ(untouched->activeMaterial()->GetFloat("_Level"), 0.9f);
    EXPECT_FLOAT_EQ(shared->GetColor("_Color0").a, 1);
}

TEST_F(AnimationBindingsTest, RectTransformAndScaleChannels) {
    GameObject* panel = GameObject::CreateDormant("Panel", *scene, nullptr, true);
    rt.Activate(*panel);
    // The cast is unchecked and relies on the panel having been created with a RectTransform.
    auto* rect = static_cast<RectTransform*>(panel->transform());
    rect->anchoredPosition = {3, 4};
    rect->localScale = {2, 2, 2};
    // The second curve names Transform although the object carries a RectTransform; it has to
    // resolve all the same.
    PlayOn(panel, MakeClip({{"", "RectTransform", "anchoredPosition.y", AnimationCurve::Linear(0, 0, 1, 100)},
                            {"", "Transform", "localScale.z", AnimationCurve::Linear(0, 1, 1, 0)}}));
    rt.Tick(0.5f);
    rt.Tick(0.5f);
    // Half a second in, y is 50 and the z scale 0.5; x, and the x and y scales, keep the values
    // set before Play.
    EXPECT_EQ(rect->anchoredPosition, Vector2(3, 50));
    EXPECT_EQ(rect->localScale, Vector3(2, 2, 0.5f));
}

TEST(AnimationBindingsNames, UnknownPropertiesAreListedForErrors) {
    auto names = AnimationBindings::PropertyNames("Transform");
    EXPECT_NE(std::find(names.begin(), names.end(), "localEulerAngles.y"), names.end());
    EXPECT_FALSE(AnimationBindings::Find("Transform", "localPosition"));  // a vector needs a channel
    EXPECT_FALSE(AnimationBindings::Find("Transform", "localPosition.xy"));
    auto active = AnimationBindings::Find("GameObject", "active");
    // A failed lookup tests false, so this must pass before the result is dereferenced.
    ASSERT_TRUE(active);
    EXPECT_TRUE(active->binding->discrete);
}

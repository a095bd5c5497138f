/*
 * Loads small JSON scenes, templates and data assets through Content, then checks the objects that
 * come out or the ContentError raised instead. The types declared here register with TypeRegistry
 * during static initialisation, so JSON can name them before a test body runs. A scene test sets
 * the roots if it needs its own directory, asks for a scene with SceneManager::LoadScene and calls
 * Tick, which is where the load happens and where its error comes out. The content roots and the
 * blob event log are static and outlive a test, so the fixture puts the roots back and the log is
 * cleared before a load is counted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/reflect/Content.h"
#include "engine/reflect/TypeRegistry.h"

using namespace Engine;

// A plain described struct, neither asset nor component. It is not registered under a name here;
// the loader reaches it through the nested field of FixtureComponent, which holds it by value.
struct FixtureRecord {
    std::string scenePath;
    static void Describe(Fields<FixtureRecord>& f) { f("scenePath", &FixtureRecord::scenePath); }
};

class FixtureAsset : public Asset {
  public:
    std::string title;
    int value = 0;
    static void Describe(Fields<FixtureAsset>& f) {
        f("title", &FixtureAsset::title);
        f("value", &FixtureAsset::value);
    }
};

// Has a field for each kind of value the loading test checks: numbers, text, a colour, arrays,
// references, an asset and a nested struct. The names given in Describe are the keys used in JSON,
// and errors quote them, as in components[0].FixtureComponent.count.
class FixtureComponent : public Component {
  public:
    int count = 0;
    float speed = 0;
    std::string label;
    Color tint;
    std::vector<int> numbers;
    // Kept beside numbers because vector<bool> packs its elements: there is no bool& to an
    // element, so code that fills other vectors by reference does not work on it.
    std::vector<bool> flags;
    // JSON writes both this and peer as a "ref" holding an object path. For peer the path still
    // names an object, and the field's type picks the component on it.
    Ref<GameObject> target;
    Ref<FixtureComponent> peer;
    std::shared_ptr<FixtureAsset> data;
    FixtureRecord nested;
    static void Describe(Fields<FixtureComponent>& f) {
        f("count", &FixtureComponent::count);
        f("speed", &FixtureComponent::speed);
        f("label", &FixtureComponent::label);
        f("tint", &FixtureComponent::tint);
        f("numbers", &FixtureComponent::numbers);
        f("flags", &FixtureComponent::flags);
        f("target", &FixtureComponent::target);
        f("peer", &FixtureComponent::peer);
        f("data", &FixtureComponent::data);
        f("nested", &FixtureComponent::nested);
    }
    // Left out of Describe, so it is not a field that JSON can set. It counts wake-ups, which lets
    // tests tell active, inactive and cloned objects apart.
    int awakeCount = 0;
    void Awake() override { ++awakeCount; }
};
// Lets two assets refer to each other. The next pointer owns its target while back only observes
// it; two owning pointers would keep the pair alive for good.
class FixtureLink : public Asset {
  public:
    std::shared_ptr<FixtureLink> next;
    std::weak_ptr<FixtureLink> back;
    int value = 0;
    static void Describe(Fields<FixtureLink>& f) {
        // The call on the field list returns something callable, so fields can be chained in one
        // statement.
        f("next", &FixtureLink::next)("back", &FixtureLink::back)("value", &FixtureLink::value);
    }
};
// Test-only types register with the test program itself.
[[maybe_unused]] const bool registeredFixtureComponent =
    Engine::TypeRegistry::RegisterComponent<FixtureComponent>("FixtureComponent");
// Test-only types register with the test program itself.
[[maybe_unused]] const bool registeredFixtureAsset =
    Engine::TypeRegistry::RegisterAsset<FixtureAsset>("FixtureAsset");
// The string is what a data file puts under its "type" key to have this class created, as
// link.json does further down.
[[maybe_unused]] const bool registeredFixtureLink =
    Engine::TypeRegistry::RegisterAsset<FixtureLink>("FixtureLink");

namespace {
// Gives each test a Runtime of its own with Content installed on it. The member rt is built before
// the constructor body runs, so Install receives a finished object.
struct ContentFixture : ::testing::Test {
    ContentFixture() {
        Content::SetRoots({std::string(OH_SOURCE_DIR) + "/tests/content"});
        Content::Install(rt);
    }
    // The roots are static, so a test that pointed them at a temporary directory would otherwise
    // leave them there for whatever runs next in the process.
    ~ContentFixture() override { Content::SetRoots({std::string(OH_SOURCE_DIR) + "/content"}); }
    Runtime rt;
};
}  // namespace

TEST_F(ContentFixture, LoadsEveryFieldKindAndResolvesReferences) {
    SceneManager::LoadScene("Fixture");
    // LoadScene only asks for the scene. It is loaded during this Tick, so the scene list must not
    // be read before it.
    rt.Tick(0.01f);
    ASSERT_EQ(rt.Scenes().size(), 1u);
    EXPECT_EQ(rt.Scenes()[0]->path(), "scenes/Fixture.json");
    GameObject* root = rt.Scenes()[0]->Find("Root");
    ASSERT_NE(root, nullptr);
    auto* c = root->GetComponent<FixtureComponent>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->count, 7);
    EXPECT_FLOAT_EQ(c->speed, 1.5f);
    EXPECT_EQ(c->label, "hello");
    EXPECT_NEAR(c->tint.r, 1.0, 1e-6);
    // Colour bytes are scaled to the range 0 to 1: 0x7A is 122, and 122 / 255 is about 0.478.
    EXPECT_NEAR(c->tint.g, 0x7A / 255.0, 1e-6);
    EXPECT_EQ(c->numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(c->flags, (std::vector<bool>{true, false}));
    GameObject* child = root->Find("Child");
    EXPECT_EQ(c->target.get(), child);
    // The reference names the child object, yet the field receives the FixtureComponent found on
    // it.
    EXPECT_EQ(c->peer.get(), child->GetComponent<FixtureComponent>());
    ASSERT_TRUE(c->data);
    EXPECT_EQ(c->data->title, "Coin");
    EXPECT_EQ(c->nested.scenePath, "scenes/Other.json");
    EXPECT_EQ(root->transform()->localPosition, Vector3(1, 2, 3));
    EXPECT_EQ(child->tag(), "Player");
    EXPECT_FALSE(child->activeSelf());
    // The cast gives null for a plain Transform, so this checks which class the loader created and
    // not just that a transform exists.
    EXPECT_NE(dynamic_cast<RectTransform*>(root->Find("Panel")->transform()), nullptr);
    // Awake ran for the active object only; the inactive child wakes on activation.
    EXPECT_EQ(c->awakeCount, 1);
    EXPECT_EQ(child->GetComponent<FixtureComponent>()->awakeCount, 0);
    // Awake runs inside SetActive itself: the count is checked right after it, with no Tick
    // between.
    child->SetActive(true);
    EXPECT_EQ(child->GetComponent<FixtureComponent>()->awakeCount, 1);
}

TEST_F(ContentFixture, AssetsAreSharedPerPath) {
    auto a = Content::Load<FixtureAsset>("data/fixture_asset");
    auto b = Content::Load<FixtureAsset>("data/fixture_asset");
    ASSERT_TRUE(a);
    // Compares addresses, not contents: two equal copies would fail here, and a change made
    // through one pointer shows through the other.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->value, 5);
}

TEST_F(ContentFixture, AssetsThatReferToEachOtherLoadAsOnePair) {
    auto a = Content::Load<FixtureLink>("data/link_a");
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->next);
    // For this to hold, the reference back from link_b must yield the very object still being read
    // for link_a. Starting a second load of link_a at that point would make another object or
    // never end.
    EXPECT_EQ(a->next->back.lock(), a);
    // Asking for link_b by its own path gives the object that was already created as a dependency
    // of link_a.
    EXPECT_EQ(Content::Load<FixtureLink>("data/link_b"), a->next);
}

TEST_F(ContentFixture, AnAssetThatFailsToReadIsNotKept) {
    // The second attempt is the one that matters. If the first failure left a half-read asset in
    // the cache, the next call would return it and not throw.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Content::LoadAsset("data/link_broken");
            // ADD_FAILURE records the failure and carries on, where FAIL would return from the
            // test before the second attempt.
            ADD_FAILURE() << "a broken asset loaded";
        } catch (const ContentError& e) {
            EXPECT_NE(e.File().find("link_broken.json"), std::string::npos);
            EXPECT_NE(e.Field().find("value"), std::string::npos);
        }
    }
    // What it referred to loaded fine and stays shared.
    EXPECT_EQ(Content::Load<FixtureLink>("data/link_a"), Content::Load<FixtureLink>("data/link_a"));
}

TEST_F(ContentFixture, TemplatesCloneWithInternalReferencesRemapped) {
    Scene& s = rt.CreateScene("S");
    GameObject* parent = GameObject::Create("Parent", &s);
    GameObject* tmpl = Content::LoadTemplate("templates/fixture_dot");
    // Include widens the search to inactive objects, so a null result shows that the template is
    // out of reach of searches and not merely switched off.
    EXPECT_EQ(FindFirstObjectByType<FixtureComponent>(FindObjectsInactive::Include),
              nullptr);  // templates stay hidden
    GameObject* a = Instantiate(*tmpl, parent);
    GameObject* b = Instantiate(*tmpl, parent);
    auto* ca = a->GetComponent<FixtureComponent>();
    auto* cb = b->GetComponent<FixtureComponent>();
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(ca->label, "dot");
    // Copying the reference as it stands would leave both clones pointing at the template's own
    // Inner. Each clone must point at the Inner beneath itself.
    EXPECT_EQ(ca->target.get(), a->Find("Inner"));
    EXPECT_EQ(cb->target.get(), b->Find("Inner"));
    // No Tick has run, so Awake must have been called within Instantiate.
    EXPECT_EQ(ca->awakeCount, 1);
    EXPECT_EQ(a->parent(), parent);
}

TEST_F(ContentFixture, TemplateInstancesAreCopiesWithTheirOwnNamesPlacesAndSetFields) {
    SceneManager::LoadScene("Instances");
    rt.Tick(0.01f);
    Scene& s = *rt.Scenes()[0];
    // Find takes a path with slashes, starting from a root object of the scene.
    GameObject* first = s.Find("Room/First");
    GameObject* second = s.Find("Room/Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->transform()->localPosition, Vector3(1, 0, 0));
    auto* a = first->GetComponent<FixtureComponent>();
    auto* b = second->GetComponent<FixtureComponent>();
    EXPECT_EQ(a->label, "dot");
    // Both objects come from the same template, whose label is "dot". A field set on the second
    // instance must change that copy alone, so the first keeps the template's value.
    EXPECT_EQ(b->label, "second");
    EXPECT_EQ(a->target.get(), first->Find("Inner"));  // references stay inside each copy
    EXPECT_EQ(b->target.get(), second->Find("Inner"));
    EXPECT_EQ(a->awakeCount, 1);
}

// Scene files write transforms with short keys; the transforms' field names read the same.
TEST_F(ContentFixture, TransformsReadUnderTheirFieldNamesAndTheSceneKeys) {
    std::string dir = std::string(OH_SOURCE_DIR) + "/build/test-content-transform-keys";
    std::filesystem::create_directories(dir + "/scenes");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the load opens it.
    std::ofstream(dir + "/scenes/Keys.json") << R"({"objects":[
        {"name":"Short","transform":{"position":[1,2,3],"rotation":[0,90,0],"scale":[2,2,2]}},
        {"name":"Long","transform":{"localPosition":[1,2,3],"localEulerAngles":[0,90,0],"localScale":[2,2,2]}},
        {"name":"Rect","rect":{"anchorMin":[0,0],"anchorMax":[1,0.5],"pivot":[0,1],"position":[4,5],
                               "size":[6,7],"rotation":[0,0,30],"scale":[3,3,1]}},
        {"name":"RectLong","rect":{"anchoredPosition":[4,5],"sizeDelta":[6,7],"localEulerAngles":[0,0,30]}}]})";
    Content::SetRoots({dir});
    SceneManager::LoadScene("Keys");
    rt.Tick(0.01f);
    Scene& scene = *rt.Scenes()[0];
    for (const char* name : {"Short", "Long"}) {
        Transform* t = scene.Find(name)->transform();
        EXPECT_EQ(t->localPosition, Vector3(1, 2, 3)) << name;
        // The angle is read back through a method and compared with a tolerance, since it may be
        // rounded on the way.
        EXPECT_NEAR(t->localEulerAngles().y, 90, 1e-3) << name;
        EXPECT_EQ(t->localScale, Vector3(2, 2, 2)) << name;
    }
    for (const char* name : {"Rect", "RectLong"}) {
        auto* r = dynamic_cast<RectTransform*>(scene.Find(name)->transform());
        // ASSERT_NE leaves the test here, so the lines below never follow a null pointer if the
        // object was given a plain Transform.
        ASSERT_NE(r, nullptr) << name;
        EXPECT_EQ(r->anchoredPosition, Vector2(4, 5)) << name;
        EXPECT_EQ(r->sizeDelta, Vector2(6, 7)) << name;
        EXPECT_NEAR(r->localEulerAngles().z, 30, 1e-3) << name;
    }
    // The loop above has already proved with dynamic_cast that this object carries a
    // RectTransform, which is what static_cast relies on.
    auto* rect = static_cast<RectTransform*>(scene.Find("Rect")->transform());
    EXPECT_EQ(rect->anchorMax, Vector2(1, 0.5f));
    EXPECT_EQ(rect->pivot, Vector2(0, 1));
    EXPECT_EQ(rect->localScale, Vector3(3, 3, 1));
    std::filesystem::remove_all(dir);
}

TEST(FieldInfoTypedAccess, GetsAndSetsAsTheFieldsTypeAndRefusesAnyOther) {
    const FieldList& fields = TypeRegistry::Get().Find<RectTransform>()->fields;
    RectTransform rect;
    const FieldInfo* size = FindField(fields, "size");
    ASSERT_NE(size, nullptr);
    // "size" is an alias: looking it up finds the same entry as the field's own name, and the
    // entry still reports sizeDelta.
    EXPECT_EQ(size->name, "sizeDelta");
    size->Set(&rect, Vector2(3, 4));
    EXPECT_EQ(rect.sizeDelta, Vector2(3, 4));
    EXPECT_EQ(size->Get<Vector2>(&rect), Vector2(3, 4));
    // A wrong type is refused with an exception and the field's memory is not read as something
    // else. The next line checks the same for writing, where a float is offered to a Vector2
    // field.
    EXPECT_THROW(size->Get<Vector3>(&rect), std::logic_error);
    EXPECT_THROW(size->Set(&rect, 1.0f), std::logic_error);
    // A base class's field reached through the derived type's list.
    FindField(fields, "scale")->Set(&rect, Vector3(5, 5, 5));
    EXPECT_EQ(rect.localScale, Vector3(5, 5, 5));
}

// One broken scene and the error it must give. The name also becomes part of a directory name and
// of the generated test name, so it must be unique and hold only letters, digits and underscores.
struct BadCase {
    const char* name;
    const char* json;
    const char* objectPath;
    const char* field;
    // Matched as a part of the message, whereas objectPath and field must match exactly. The
    // wording around this text can change without breaking the case.
    const char* problem;
};

// ContentFixture already derives from Test, so only the parameter interface is added. Using
// TestWithParam here would bring in a second Test base.
class BadContent : public ContentFixture, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadContent, ErrorNamesFileObjectAndField) {
    const BadCase& bad = GetParam();
    std::string dir = std::string(OH_SOURCE_DIR) + "/build/test-content-" + bad.name;
    std::filesystem::create_directories(dir + "/scenes");
    std::ofstream(dir + "/scenes/Bad.json") << bad.json;
    // The shared test content stays among the roots because some cases use it: setfield and
    // setvalue instantiate templates/fixture_dot.
    Content::SetRoots({dir, std::string(OH_SOURCE_DIR) + "/tests/content"});
    // Stands outside the try block on purpose: the error is expected from Tick, not from the
    // request.
    SceneManager::LoadScene("Bad");
    try {
        rt.Tick(0.01f);
        FAIL() << "loading should fail";
    } catch (const ContentError& e) {
        EXPECT_NE(e.File().find("scenes/Bad.json"), std::string::npos) << e.what();
        EXPECT_EQ(e.ObjectPath(), bad.objectPath) << e.what();
        EXPECT_EQ(e.Field(), bad.field) << e.what();
        EXPECT_NE(e.Problem().find(bad.problem), std::string::npos) << e.what();
    }
    EXPECT_TRUE(rt.Scenes().empty());  // nothing of the broken scene stays loaded
    std::filesystem::remove_all(dir);
}

TEST_F(ContentFixture, TemplateCyclesAreContentErrorsNamingTheChain) {
    struct Case {
        const char* scene;
        const char* file;        // where the cycle closes
        const char* objectPath;  // the instance that would close it
        // Lists the templates in the order they were entered and ends with the one met again.
        const char* chain;
    };
    // In the second case the scene enters cycle_a, which holds cycle_b, which asks for cycle_a
    // again. The cycle closes on that third step, so the file blamed is cycle_b.json. Neither
    // expected path contains the instance name written in the scene, S or Start.
    const Case cases[] = {
        {R"({"objects":[{"name":"A","children":[{"template":"templates/cycle_self","name":"S"}]}]})",
         "templates/cycle_self.json", "A/Self/Again", "templates/cycle_self -> templates/cycle_self"},
        {R"({"objects":[{"template":"templates/cycle_a","name":"Start"}]})", "templates/cycle_b.json",
         "A/Holder/B/A again", "templates/cycle_a -> templates/cycle_b -> templates/cycle_a"},
    };
    for (const Case& c : cases) {
        // The cases share one directory, which is why each pass writes its scene afresh and
        // removes the directory before the next.
        std::string dir = std::string(OH_SOURCE_DIR) + "/build/test-content-cycle";
        std::filesystem::create_directories(dir + "/scenes");
        std::ofstream(dir + "/scenes/Cycle.json") << c.scene;
        Content::SetRoots({dir, std::string(OH_SOURCE_DIR) + "/tests/content"});
        SceneManager::LoadScene("Cycle");
        try {
            rt.Tick(0.01f);
            // Does not return from the test, so the directory is still removed and the remaining
            // case still runs.
            ADD_FAILURE() << "loading should fail: " << c.scene;
        } catch (const ContentError& e) {
            EXPECT_NE(e.File().find(c.file), std::string::npos) << e.what();
            EXPECT_EQ(e.ObjectPath(), c.objectPath) << e.what();
            // The blame falls on the "template" key of the instance that would close the cycle,
            // not on a component field.
            EXPECT_EQ(e.Field(), "template") << e.what();
            EXPECT_NE(e.Problem().find(std::string("template cycle: ") + c.chain), std::string::npos)
                << e.what();
        }
        EXPECT_TRUE(rt.Scenes().empty());
        std::filesystem::remove_all(dir);
    }
    // Loaded on its own (a field referring to it), the same.
    EXPECT_THROW(Content::LoadTemplate("templates/cycle_self"), ContentError);
}

TEST_F(ContentFixture, ObjectsNestedBeyondAnyRealSceneAreAContentErrorNotACrash) {
    // 20,000 levels of children: far more than any scene, and more than a stack holds when each level
    // is a call.
    std::string json = R"({"objects":[)";
    const int depth = 20000;
    // Each pass opens an object and its children array and leaves both open; the next loop closes
    // them. With a depth of 2 the finished text is
    // {"objects":[{"name":"N","children":[{"name":"N","children":[]}]}]}.
    for (int i = 0; i < depth; ++i) json += R"({"name":"N","children":[)";
    for (int i = 0; i < depth; ++i) json += "]}";
    // Closes the outer objects array and the document, so the JSON is well formed and depth is the
    // only thing wrong with it.
    json += "]}";
    std::string dir = std::string(OH_SOURCE_DIR) + "/build/test-content-deep";
    std::filesystem::create_directories(dir + "/scenes");
    std::ofstream(dir + "/scenes/Deep.json") << json;
    Content::SetRoots({dir, std::string(OH_SOURCE_DIR) + "/tests/content"});
    SceneManager::LoadScene("Deep");
    try {
        rt.Tick(0.01f);
        FAIL() << "loading should fail";
    } catch (const ContentError& e) {
        EXPECT_NE(e.File().find("scenes/Deep.json"), std::string::npos) << e.what();
        // Tells the depth limit apart from a parse error, which would be reported as malformed
        // JSON.
        EXPECT_NE(e.Problem().find("nested deeper than"), std::string::npos) << e.what();
        // All 20,000 one-letter names joined by slashes would take 39,999 characters, so a path
        // under 2,000 cannot be listing every level.
        EXPECT_LT(e.ObjectPath().size(), 2000u) << "the path is cut short";
    }
    std::filesystem::remove_all(dir);
}

// Read ahead on threads of their own (as the game's start does), a broken scene fails its load with
// the very error that a load without the read-ahead gives.
TEST_P(BadContent, ReadAheadGivesTheSameError) {
    const BadCase& bad = GetParam();
    // The "ahead" part keeps this directory apart from the one that the other BadContent test uses
    // for the same case, so neither test removes the other's files.
    std::string dir = std::string(OH_SOURCE_DIR) + "/build/test-content-ahead-" + bad.name;
    std::filesystem::create_directories(dir + "/scenes");
    std::ofstream(dir + "/scenes/Bad.json") << bad.json;
    Content::SetRoots({dir, std::string(OH_SOURCE_DIR) + "/tests/content"});
    // Turns one load into a string, so that whole messages can be compared. "no error" stands for
    // a load that succeeded; without the later check against it, two loads that both wrongly
    // succeeded would count as equal.
    auto errorOfLoad = [&]() -> std::string {
        SceneManager::LoadScene("Bad");
        try {
            rt.Tick(0.01f);
        } catch (const ContentError& e) {
            return e.what();
        }
        return "no error";
    };
    // Taken before any ReadAhead exists, as the baseline for the two loads that follow.
    const std::string plain = errorOfLoad();
    std::string ahead;
    {
        // Names the same scene twice, by bare name and by file path, and adds one that does not
        // exist. None of this may throw here or alter the error of the load. The enclosing block
        // ends the object's life before the directory is removed.
        const Content::ReadAhead readAhead({"Bad", "scenes/Bad.json", "NoSuchScene"});
        ahead = errorOfLoad();
        EXPECT_EQ(errorOfLoad(), plain) << "a second load reads the scene itself";
    }
    EXPECT_NE(plain, "no error");
    EXPECT_EQ(ahead, plain);
    std::filesystem::remove_all(dir);
}

// Both BadContent tests run over every case. Object paths join names with slashes and components
// are numbered from zero, so the misspelt cuont on B, a child of A, gives "A/B" and
// "components[0].FixtureComponent.cuont". Only the malformed JSON case expects an empty path and
// field, because parsing fails before there is an object to name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadContent,
    ::testing::Values(
        BadCase{"type", R"({"objects":[{"name":"A","components":[{"type":"Nope"}]}]})", "A", "components[0]",
                "unknown component type"},
        BadCase{
            "field",
            R"({"objects":[{"name":"A","children":[{"name":"B","components":[{"type":"FixtureComponent","cuont":1}]}]}]})",
            "A/B", "components[0].FixtureComponent.cuont", "unknown field"},
        BadCase{"value",
                R"({"objects":[{"name":"A","components":[{"type":"FixtureComponent","count":"seven"}]}]})",
                "A", "components[0].FixtureComponent.count", "expected an integer"},
        BadCase{
            "ref",
            R"({"objects":[{"name":"A","components":[{"type":"FixtureComponent","target":{"ref":"A/Missing"}}]}]})",
            "A", "components[0].FixtureComponent.target", "does not match any object"},
        BadCase{
            "refcomp",
            R"({"objects":[{"name":"A","components":[{"type":"FixtureComponent","peer":{"ref":"A/B"}}],"children":[{"name":"B"}]}]})",
            "A", "components[0].FixtureComponent.peer", "has no FixtureComponent"},
        BadCase{
            "asset",
            R"({"objects":[{"name":"A","components":[{"type":"FixtureComponent","data":{"asset":"data/none"}}]}]})",
            "A", "components[0].FixtureComponent.data", "not found"},
        BadCase{"colour",
                R"({"objects":[{"name":"A","components":[{"type":"FixtureComponent","tint":"#12"}]}]})", "A",
                "components[0].FixtureComponent.tint", "expected a colour"},
        BadCase{"objectkey", R"({"objects":[{"name":"A","compnents":[]}]})", "A", "compnents",
                "unknown object key"},
        BadCase{
            "setfield",
            R"({"objects":[{"template":"templates/fixture_dot","name":"T","set":[{"component":"FixtureComponent","field":"nothing","value":1}]}]})",
            "T", "set[0]", "has no field"},
        BadCase{
            "setvalue",
            R"({"objects":[{"template":"templates/fixture_dot","name":"T","set":[{"component":"FixtureComponent","field":"count","value":"x"}]}]})",
            "T", "set[0].count", "expected an integer"},
        BadCase{"notemplate", R"({"objects":[{"template":"templates/none","name":"T"}]})", "T", "template",
                "not found"},
        BadCase{
            "nestednotemplate",
            R"({"objects":[{"name":"A","children":[{"name":"B"},{"template":"templates/none","name":"T"}]}]})",
            "A/T", "template", "not found"},
        BadCase{"rectkey", R"({"objects":[{"name":"A","rect":{"sise":[1,2]}}]})", "A", "rect.sise",
                "unknown rect key"},
        // Errors name the key as the file wrote it, alias or not.
        BadCase{"rectvalue", R"({"objects":[{"name":"A","rect":{"position":[1,2,3]}}]})", "A",
                "rect.position", "expected an array of 2 numbers"},
        BadCase{"aliastwice",
                R"({"objects":[{"name":"A","transform":{"position":[1,2,3],"localPosition":[1,2,3]}}]})", "A",
                "transform.localPosition", "the same field as \"position\", given twice"},
        BadCase{"transformcomponent", R"({"objects":[{"name":"A","components":[{"type":"RectTransform"}]}]})",
                "A", "components[0]", "written as \"transform\" or \"rect\""},

        BadCase{"json", R"({"objects":[{"name":"A",}]})", "", "", "malformed JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// A file asset with a two-half loader, whose decodes and makes are recorded in order.
class FixtureBlob : public Asset {
  public:
    std::string text;
    // Describes no fields: a blob's text comes from the file loader registered below, not from
    // JSON.
    static void Describe(Fields<FixtureBlob>&) {}
};
// Lets a scene reach both kinds of asset: blobs that go through the file loader, and a data asset
// in JSON that can lead on to another.
class BlobHolder : public Component {
  public:
    std::vector<std::shared_ptr<FixtureBlob>> blobs;
    std::shared_ptr<FixtureLink> link;
    static void Describe(Fields<BlobHolder>& f) { f("blobs", &BlobHolder::blobs)("link", &BlobHolder::link); }
};
// Guards blobEvents, because decodes append to it from several threads.
std::mutex blobEventsMutex;
std::vector<std::string> blobEvents;
void BlobEvent(std::string what) {
    std::lock_guard<std::mutex> lock(blobEventsMutex);
    blobEvents.push_back(std::move(what));
}
// What happened so far, in name order (decodes run on other threads).
std::vector<std::string> BlobEventsSorted() {
    std::lock_guard<std::mutex> lock(blobEventsMutex);
    // Sorts a copy, so the log itself keeps the order in which things happened.
    std::vector<std::string> events = blobEvents;
    std::sort(events.begin(), events.end());
    return events;
}
// The lambda is called on the spot, so all three registrations run during static initialisation.
// The returned true only gives the variable a value.
[[maybe_unused]] const bool registeredBlobs = [] {
    TypeRegistry::RegisterAsset<FixtureBlob>("FixtureBlob");
    TypeRegistry::RegisterComponent<BlobHolder>("BlobHolder");
    // Registers the two halves of a loader. The first reads the file and may run on another
    // thread; the second receives its result and builds the asset. Both record an event, which
    // lets the tests count and order them.
    Content::RegisterFileLoader(
        ".blob",
        [](const std::string& file) -> std::shared_ptr<void> {
            std::ifstream in(file);
            auto text = std::make_shared<std::string>();
            std::getline(in, *text);
            // Recorded before the check below, so a file that fails to decode leaves an event too.
            BlobEvent("decode " + *text);
            if (*text == "broken") throw ContentError(file, "", "", "not a blob");
            // The string is handed on as shared_ptr<void>, which still destroys it as a string
            // when the last owner goes.
            return text;
        },
        [](const std::string&, std::shared_ptr<void> decoded) -> std::shared_ptr<Asset> {
            auto blob = std::make_shared<FixtureBlob>();
            // Must name the type that the first half created. Once the type is erased to void,
            // nothing checks the cast.
            blob->text = *std::static_pointer_cast<std::string>(decoded);
            BlobEvent("make " + blob->text);
            return blob;
        });
    return true;
}();

}  // namespace

// A scene load decodes every file its objects, templates and data assets refer to before it builds
// anything (side by side), each once, and makes the assets from what was decoded; a file that does
// not decode fails the load with the loader's own error, as a load without the look-ahead would.
TEST_F(ContentFixture, ASceneLoadDecodesItsFilesAheadOnceEachAndReportsABrokenOne) {
    std::string dir = std::string(OH_SOURCE_DIR) + "/build/test-content-ahead";
    std::filesystem::create_directories(dir + "/scenes");
    std::filesystem::create_directories(dir + "/templates");
    std::filesystem::create_directories(dir + "/blobs");
    // Each file holds its own name as its text, so the events read "decode a", "make a" and so on.
    for (const char* name : {"a", "b", "c", "d"}) std::ofstream(dir + "/blobs/" + name + ".blob") << name;
    std::ofstream(dir + "/blobs/broken.blob") << "broken";
    // Refers to link2, which no scene mentions, so link2 can be found only by following this
    // asset.
    std::ofstream(dir + "/blobs/link.json")
        << R"({"type":"FixtureLink","value":4,"next":{"asset":"blobs/link2"}})";
    std::ofstream(dir + "/blobs/link2.json") << R"({"type":"FixtureLink","value":5})";
    std::ofstream(dir + "/templates/holder.json")
        << R"({"object":{"name":"H","components":[{"type":"BlobHolder","blobs":[{"asset":"blobs/c.blob"}]}]}})";
    // Holds five blob references but only three different files: a twice and b once in A, then c
    // once through each of the two template instances.
    std::ofstream(dir + "/scenes/Blobs.json") << R"({"objects":[
        {"name":"A","components":[{"type":"BlobHolder","blobs":[{"asset":"blobs/a.blob"},{"asset":"blobs/b.blob"},
                                                                {"asset":"blobs/a.blob"}],
                                   "link":{"asset":"blobs/link"}}]},
        {"template":"templates/holder","name":"T1"},
        {"template":"templates/holder","name":"T2"}]})";
    std::ofstream(dir + "/scenes/Broken.json") << R"({"objects":[
        {"name":"A","components":[{"type":"BlobHolder","blobs":[{"asset":"blobs/d.blob"},{"asset":"blobs/broken.blob"}]}]}]})";
    Content::SetRoots({dir});
    // Drops events left by earlier loads, since the counts below start from zero.
    blobEvents.clear();
    SceneManager::LoadScene("Blobs");
    rt.Tick(0.01f);
    Scene& scene = *rt.Scenes()[0];
    auto* a = scene.Find("A")->GetComponent<BlobHolder>();
    ASSERT_EQ(a->blobs.size(), 3u);
    EXPECT_EQ(a->blobs[0]->text, "a");
    EXPECT_EQ(a->blobs[1]->text, "b");
    EXPECT_EQ(a->blobs[2], a->blobs[0]) << "one asset per path";
    ASSERT_TRUE(a->link && a->link->next);
    EXPECT_EQ(a->link->next->value, 5) << "data assets are read from what was parsed ahead";
    auto* t2 = scene.Find("T2")->GetComponent<BlobHolder>();
    ASSERT_EQ(t2->blobs.size(), 1u);
    EXPECT_EQ(t2->blobs[0]->text, "c");
    EXPECT_EQ(t2->blobs[0], scene.Find("T1")->GetComponent<BlobHolder>()->blobs[0]);
    // Three files give three decodes and three makes. This has to be an ASSERT, because the ranges
    // below step three places into the vector and would run past the end of a shorter one.
    ASSERT_EQ(blobEvents.size(), 6u);
    // Decodes run side by side and may finish in any order, so these three are sorted before
    // comparing. The makes that follow are compared as they stand, because their order is part of
    // the promise.
    std::vector<std::string> decodes(blobEvents.begin(), blobEvents.begin() + 3);
    std::sort(decodes.begin(), decodes.end());
    EXPECT_EQ(decodes, (std::vector<std::string>{"decode a", "decode b", "decode c"}))
        << "all before any make";
    EXPECT_EQ(std::vector<std::string>(blobEvents.begin() + 3, blobEvents.end()),
              (std::vector<std::string>{"make a", "make b", "make c"}))
        << "made in the order the scene reads them";

    // This scene pairs a good file, d, with the broken one, so a single bad decode is enough to
    // fail the whole load.
    SceneManager::LoadScene("Broken");
    try {
        rt.Tick(0.01f);
        FAIL() << "loading should fail";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("not a blob"), std::string::npos) << e.what();
        EXPECT_NE(e.File().find("broken.blob"), std::string::npos) << e.File();
    }

    // Read ahead before the load, on threads of their own: the load takes what they decoded (each
    // file decoded once in all), and a file that did not decode fails the load just the same.
    {
        // A second Runtime is used because the assets already made under rt must not serve this
        // pass: the three makes are expected again.
        Runtime fresh;
        Content::Install(fresh);
        // Has to come before the ReadAhead is created, whose threads may record decodes at once.
        blobEvents.clear();
        // Stays in scope across both loads, so each can take what was decoded for it. Being
        // declared after fresh, it is destroyed first.
        const Content::ReadAhead readAhead({"Blobs", "Broken"});
        SceneManager::LoadScene("Blobs");
        fresh.Tick(0.01f);
        auto* again = fresh.Scenes()[0]->Find("A")->GetComponent<BlobHolder>();
        ASSERT_EQ(again->blobs.size(), 3u);
        EXPECT_EQ(again->blobs[1]->text, "b");
        // The Blobs load waits for its own files only: the Broken scene's may still be decoding.
        std::vector<std::string> events = BlobEventsSorted();
        std::erase_if(events, [](const std::string& e) { return e == "decode broken" || e == "decode d"; });
        // Sorting puts the decodes ahead of the makes whatever really happened, so this checks
        // that each event came exactly once and says nothing about order.
        EXPECT_EQ(events, (std::vector<std::string>{"decode a", "decode b", "decode c", "make a", "make b",
                                                    "make c"}))
            << "the Blobs load decodes nothing again";
        SceneManager::LoadScene("Broken");
        try {
            fresh.Tick(0.01f);
            FAIL() << "loading should fail";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find("not a blob"), std::string::npos) << e.what();
            EXPECT_NE(e.File().find("broken.blob"), std::string::npos) << e.File();
        }
        // Taken after both loads, so it covers everything recorded since the log was cleared.
        const std::vector<std::string> all = BlobEventsSorted();
        // The broken file is left out, so the test makes no claim about how many times its decode
        // is tried.
        for (const char* decode : {"decode a", "decode b", "decode c", "decode d"})
            EXPECT_EQ(std::count(all.begin(), all.end(), decode), 1)
                << decode << ": each good file decoded once in all";
    }
    // Comes after the block has ended, so the ReadAhead is gone before the files it was given are
    // deleted.
    std::filesystem::remove_all(dir);
}

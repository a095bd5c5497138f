/*
 * Drives the runtime by hand, one Tick at a time, on small scenes and checks what each frame did.
 * Hooks, scene loads, event calls and routine steps write strings to a log, so the tests can
 * compare their exact order. Destroying objects and loading or unloading scenes is only requested
 * by the call and carried out in a later Tick, which is why checks stand on both sides of it.
 * Transforms, layout and colours are checked by computed values. The last tests plug a fake scene
 * loader and cloner into the runtime, and journals and content are declared before the runtime
 * because locals are destroyed in reverse order.
 */
#include <gtest/gtest.h>

#include "engine/core/ComponentCloner.h"
#include "engine/core/Errors.h"
#include "engine/core/Event.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneFileLoader.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/routines/Routine.h"
#include "tests/engine/core/LifecycleProbe.h"

using namespace Engine;

namespace {

// On an object that is active in the hierarchy, the final SetActive fires Awake and OnEnable with
// the journal in place. An object that was inactive stays so, and the probe records nothing yet.
// Other components already on the object see the off and on as well.
LifecycleProbe* AddProbe(GameObject* o, Journal& j, std::string label) {
    // Set the journal before the hooks can fire: build on an inactive object, then activate.
    bool wasActive = o->activeSelf();
    o->SetActive(false);
    auto* p = o->AddComponent<LifecycleProbe>();
    p->journal = &j;
    p->label = std::move(label);
    o->SetActive(wasActive);
    return p;
}

}  // namespace

TEST(Lifecycle, AwakeEnableStartUpdateInOrder) {
    Journal j;  // outlives the runtime, whose teardown still reports hooks
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* a = GameObject::Create("A", &s);
    AddProbe(a, j, "a");
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    // Start waits for the first Tick and runs there before that frame's Update.
    rt.Tick(0.1f);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update"}));
}

TEST(Lifecycle, InactiveObjectWakesOnFirstActivationOnly) {
    Journal j;  // outlives the runtime, whose teardown still reports hooks
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* parent = GameObject::Create("P", &s);
    auto* child = GameObject::Create("C", &s);
    child->SetParent(parent);
    parent->SetActive(false);
    AddProbe(child, j, "c");
    child->SetActive(true);  // still inactive in the hierarchy
    rt.Tick(0.1f);
    EXPECT_TRUE(j.lines.empty());
    // The first activation wakes the probe; the second only enables it again. Start has not run by
    // then, as no Tick came in between, so it appears once, after all the switching.
    parent->SetActive(true);
    parent->SetActive(false);
    parent->SetActive(true);
    rt.Tick(0.1f);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.OnDisable", "c.OnEnable",
                                                 "c.Start", "c.Update"}));
}

TEST(Lifecycle, DestroyIsDeferredToEndOfFrameAndRefsExpire) {
    Journal j;  // outlives the runtime, whose teardown still reports hooks
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* a = GameObject::Create("A", &s);
    auto* probe = AddProbe(a, j, "a");
    // A Ref does not keep its target alive; it tests false once the object is gone, which a raw
    // pointer could not tell.
    Ref<LifecycleProbe> ref(probe);
    Ref<GameObject> objRef(a);
    rt.Tick(0.1f);
    Destroy(a);
    EXPECT_TRUE(ref);                                             // still there until the frame ends
    EXPECT_EQ(FindFirstObjectByType<LifecycleProbe>(), nullptr);  // but no longer found
    rt.Tick(0.1f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objRef);
    // The last two entries show the teardown order: a component is disabled first and destroyed
    // after.
    EXPECT_EQ(j.lines.back(), "a.OnDestroy");
    EXPECT_EQ(j.lines[j.lines.size() - 2], "a.OnDisable");
}

TEST(Lifecycle, OnDestroyOnlyForAwokenComponents) {
    Journal j;  // outlives the runtime, whose teardown still reports hooks
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* a = GameObject::Create("A", &s);
    a->SetActive(false);
    // The object is already off, so the probe never wakes, and destroying it must report neither
    // OnDisable nor OnDestroy.
    AddProbe(a, j, "a");
    a->SetActive(false);
    Destroy(a);
    rt.Tick(0.1f);
    EXPECT_TRUE(j.lines.empty());
}

TEST(Lookup, FindFirstRespectsInactiveFlagAndOrder) {
    Journal j;  // outlives the runtime, whose teardown still reports hooks
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* a = GameObject::Create("A", &s);
    auto* b = GameObject::Create("B", &s);
    auto* pa = AddProbe(a, j, "a");
    auto* pb = AddProbe(b, j, "b");
    // Both objects match, and the one created first wins. Once a is switched off the search passes
    // over it unless inactive objects are included.
    EXPECT_EQ(FindFirstObjectByType<LifecycleProbe>(), pa);
    a->SetActive(false);
    EXPECT_EQ(FindFirstObjectByType<LifecycleProbe>(), pb);
    EXPECT_EQ(FindFirstObjectByType<LifecycleProbe>(FindObjectsInactive::Include), pa);
}

namespace {
// Has no tie to Component, so finding it shows that lookups also match by an interface a component
// implements.
struct IMarker {
    virtual ~IMarker() = default;
};
struct Marked : Component, IMarker {};
}  // namespace

TEST(Lookup, ComponentsInChildrenInHierarchyOrder) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* root = GameObject::Create("R", &s);
    auto* c1 = GameObject::Create("C1", &s);
    auto* c2 = GameObject::Create("C2", &s);
    auto* g = GameObject::Create("G", &s);
    c1->SetParent(root);
    c2->SetParent(root);
    g->SetParent(c1);
    // The markers are added in the order C2, G, R, so a result in order of creation would fail.
    // The expected order is depth first: R, then G below C1, then C2.
    auto* m2 = c2->AddComponent<Marked>();
    auto* mg = g->AddComponent<Marked>();
    auto* mr = root->AddComponent<Marked>();
    auto found = root->GetComponentsInChildren<IMarker>();
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], static_cast<IMarker*>(mr));
    EXPECT_EQ(found[1], static_cast<IMarker*>(mg));
    EXPECT_EQ(found[2], static_cast<IMarker*>(m2));
    // Find takes a path relative to the object it is called on, so R is left out, while Path
    // starts at the root and includes it.
    EXPECT_EQ(root->Find("C1/G"), g);
    EXPECT_EQ(g->Path(), "R/C1/G");
}

TEST(Scenes, LoadedNotificationAfterAwakesBeforeStartAndLoadsCompleteNextFrame) {
    Journal j;  // outlives the runtime, whose teardown still reports hooks
    Runtime rt;
    // The probe joins an active object before its journal is set, yet Awake is still recorded:
    // hooks wait until the function that fills the scene has returned.
    rt.RegisterScene("Level", [&](Scene& s) {
        auto* o = GameObject::Create("L", &s);
        auto* p = o->AddComponent<LifecycleProbe>();
        p->journal = &j;
        p->label = "level";
    });
    rt.sceneLoaded.Add([&](SceneHandle h, LoadSceneMode) { j.Add("loaded " + h.name()); });
    // Only files a request, so the journal stays empty until the next Tick performs the load.
    SceneManager::LoadScene("Level", LoadSceneMode::Additive);
    EXPECT_TRUE(j.lines.empty());
    rt.Tick(0.1f);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"level.Awake", "level.OnEnable", "loaded Level",
                                                 "level.Start", "level.Update"}));
}

TEST(Scenes, LoadRequestedByCreationHookCompletesInSameStep) {
    Journal j;  // outlives the runtime, whose teardown still reports hooks
    Runtime rt;
    // Asks for a second scene while the first is still waking up, which must be served within the
    // same Tick.
    struct Requester : Component {
        void Awake() override { SceneManager::LoadScene("Menu", LoadSceneMode::Additive); }
    };
    rt.RegisterScene("Core", [&](Scene& s) {
        GameObject::Create("Sys", &s)->AddComponent<Requester>();
        auto* p = GameObject::Create("CoreProbe", &s)->AddComponent<LifecycleProbe>();
        p->journal = &j;
        p->label = "core";
    });
    rt.RegisterScene("Menu", [&](Scene& s) {
        auto* p = GameObject::Create("MenuProbe", &s)->AddComponent<LifecycleProbe>();
        p->journal = &j;
        p->label = "menu";
    });
    SceneManager::LoadScene("Core", LoadSceneMode::Single);
    rt.Tick(0.1f);
    // The menu is awake before the core scene's Starts run.
    auto pos = [&](const std::string& s) {
        // Gives the entry's index, or the journal's length if there is none, so a menu.Awake that
        // never came fails the comparison below.
        return std::find(j.lines.begin(), j.lines.end(), s) - j.lines.begin();
    };
    EXPECT_LT(pos("menu.Awake"), pos("core.Start"));
    EXPECT_EQ(rt.Scenes().size(), 2u);
}

TEST(Scenes, SingleLoadDestroysEverythingAndHandlesGoInvalid) {
    Journal j;  // outlives the runtime, whose teardown still reports hooks
    Runtime rt;
    rt.RegisterScene("A", [&](Scene& s) {
        auto* p = GameObject::Create("P", &s)->AddComponent<LifecycleProbe>();
        p->journal = &j;
        p->label = "a";
    });
    rt.RegisterScene("B", [](Scene& s) { GameObject::Create("Q", &s); });
    SceneHandle a;
    // Keeps the handle of A as it loads, to test it again after the scene is gone.
    rt.sceneLoaded.Add([&](SceneHandle h, LoadSceneMode) {
        if (h.name() == "A") a = h;
    });
    SceneManager::LoadScene("A");
    rt.Tick(0.1f);
    EXPECT_TRUE(a.IsValid());
    // A single load replaces what was there: the objects of A are destroyed, its handle turns
    // invalid and B is the only scene left.
    SceneManager::LoadScene("B", LoadSceneMode::Single);
    rt.Tick(0.1f);
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(j.lines.back(), "a.OnDestroy");
    ASSERT_EQ(rt.Scenes().size(), 1u);
    EXPECT_EQ(rt.Scenes()[0]->name(), "B");
}

TEST(Scenes, UnloadByNameHappensNextFrame) {
    Runtime rt;
    rt.RegisterScene("Menu", [](Scene& s) { GameObject::Create("M", &s); });
    SceneManager::LoadScene("Menu", LoadSceneMode::Additive);
    rt.Tick(0.1f);
    // The scene still counts as loaded until the next Tick, so the list is checked before and
    // after.
    SceneManager::UnloadSceneAsync("Menu");
    EXPECT_EQ(rt.Scenes().size(), 1u);
    rt.Tick(0.1f);
    EXPECT_TRUE(rt.Scenes().empty());
}

TEST(Events, OrderRemoveAndOwnerExpiry) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* owner = GameObject::Create("O", &s)->AddComponent<Marked>();
    Event<int> e;
    std::vector<std::string> calls;
    e.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
    auto tb = e.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
    // Tied to a component: the handler stops being called once its owner is destroyed, with no
    // Remove needed.
    e.Add(owner, [&](int v) { calls.push_back("c" + std::to_string(v)); });
    e.Invoke(1);
    e.Remove(tb);
    Destroy(owner);
    // Destroy is deferred, so a Tick is needed before the owner is really gone.
    rt.Tick(0.1f);
    e.Invoke(2);
    // The second Invoke reaches only a: b was removed by its token and c went with its owner.
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "a2"}));
}

namespace {
struct Counter : Component {
    std::vector<std::string>* log = nullptr;
    // Yielding nullptr waits one frame. A count of n takes n + 1 resumes, because "end" is logged
    // on the one after the last step: Count(2) gives step0, step1, end. The log must be set before
    // the first step runs.
    Routine Count(int n) {
        for (int i = 0; i < n; ++i) {
            log->push_back("step" + std::to_string(i));
            co_yield nullptr;
        }
        log->push_back("end");
    }
};
// Waits for `frames` keep-waiting tests.
struct FrameWait : Enumerator {
    int left;
    std::vector<std::string>* log;
    FrameWait(int f, std::vector<std::string>* l) : left(f), log(l) {}
    // True means keep waiting. With 2 frames the first test leaves 1 and returns true, the second
    // leaves 0 and returns false, so "test" is logged twice.
    bool MoveNext() override {
        log->push_back("test");
        return --left > 0;
    }
};
struct Waiter : Component {
    std::vector<std::string> log;
    Routine Run() {
        log.push_back("before");
        // The wait writes to the same log as the routine, which shows how its tests fall between
        // the routine's own steps.
        co_yield std::make_shared<FrameWait>(2, &log);
        log.push_back("after");
    }
};
}  // namespace

TEST(Routines, FirstStepInsideStartThenOnePerFrame) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* c = GameObject::Create("O", &s)->AddComponent<Counter>();
    std::vector<std::string> log;
    c->log = &log;
    // StartRoutine runs the first step before it returns, so step0 is logged without any Tick.
    auto handle = c->StartRoutine(Share(c->Count(2)));
    EXPECT_TRUE(handle);
    EXPECT_EQ(log, (std::vector<std::string>{"step0"}));
    rt.Tick(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"step0", "step1"}));
    rt.Tick(0.1f);
    EXPECT_EQ(log.back(), "end");
    EXPECT_EQ(rt.RunningRoutineCount(), 0u);
}

TEST(Routines, EndingInFirstStepGivesEmptyHandle) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* c = GameObject::Create("O", &s)->AddComponent<Counter>();
    std::vector<std::string> log;
    c->log = &log;
    // With a count of 0 the routine finishes inside StartRoutine, leaving nothing to stop, and the
    // handle tests false.
    EXPECT_FALSE(c->StartRoutine(Share(c->Count(0))));
    EXPECT_EQ(log, (std::vector<std::string>{"end"}));
}

TEST(Routines, WaitObjectTestedEachFrameThenResumesSameFrame) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* w = GameObject::Create("O", &s)->AddComponent<Waiter>();
    w->StartRoutine(Share(w->Run()));
    // The wait object is tested once already at the start, right after the routine yields it.
    EXPECT_EQ(w->log, (std::vector<std::string>{"before", "test"}));
    rt.Tick(0.1f);
    // In the Tick the second test ends the wait, and the routine goes on in that same frame
    // instead of losing another one.
    EXPECT_EQ(w->log, (std::vector<std::string>{"before", "test", "test", "after"}));
}

TEST(Routines, StopAndHostDestructionStopStepping) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* c = GameObject::Create("O", &s)->AddComponent<Counter>();
    std::vector<std::string> log;
    c->log = &log;
    auto h = c->StartRoutine(Share(c->Count(5)));
    c->StopRoutine(h);
    rt.Tick(0.1f);
    // Only the step0 from StartRoutine was logged; after the stop the Tick adds nothing.
    EXPECT_EQ(log.size(), 1u);
    c->StartRoutine(Share(c->Count(5)));
    Destroy(c->gameObject());
    rt.Tick(0.1f);  // routines of a host being destroyed do not step
    rt.Tick(0.1f);
    // The second routine logged its own step0 on starting, and nothing after its host was marked
    // for destruction: one entry from each routine.
    EXPECT_EQ(log.size(), 2u);
}

TEST(Routines, ExceptionInStepReachesCaller) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    struct Thrower : Component {
        Routine Run() {
            // Yields first so that the exception is thrown from a later Tick and not from
            // StartRoutine.
            co_yield nullptr;
            throw NullReferenceError("boom");
        }
    };
    auto* t = GameObject::Create("O", &s)->AddComponent<Thrower>();
    t->StartRoutine(Share(t->Run()));
    EXPECT_THROW(rt.Tick(0.1f), NullReferenceError);
    EXPECT_NO_THROW(rt.Tick(0.1f));  // the failed routine is gone
}

TEST(Time, ScaledAndUnscaledDelta) {
    Runtime rt;
    // The scale affects deltaTime only: 0.2 * 0.5 = 0.1, while the unscaled delta stays 0.2.
    Time::SetTimeScale(0.5f);
    rt.Tick(0.2f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.1f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.2f);
    Time::SetTimeScale(0);
    rt.Tick(0.2f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
}

TEST(Transform, WorldPoseFollowsParentsAndReparentKeepsWorld) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* p = GameObject::Create("P", &s);
    auto* c = GameObject::Create("C", &s);
    p->transform()->localPosition = {10, 0, 0};
    p->transform()->localScale = {2, 2, 2};
    p->transform()->SetLocalEulerAngles({0, 90, 0});
    // Passing false keeps the local values, so the child takes on its parent's pose. Its local (1,
    // 0, 0) is scaled to (2, 0, 0), turned by 90 degrees about y to (0, 0, -2) and moved to (10,
    // 0, -2).
    c->SetParent(p, false);
    c->transform()->localPosition = {1, 0, 0};
    Vector3 w = c->transform()->position();
    EXPECT_NEAR(w.x, 10, 1e-4);
    EXPECT_NEAR(w.z, -2, 1e-4);
    // Passing true keeps the world pose, so the local values are recomputed and the child stays
    // where it was.
    c->SetParent(nullptr, true);
    Vector3 w2 = c->transform()->position();
    EXPECT_NEAR(glm::length(w2 - w), 0, 1e-4);
}

TEST(Transform, EulerRoundTrip) {
    for (Vector3 e : {Vector3{10, 20, 30}, Vector3{-45, 170, 5}, Vector3{0, 0, 90}}) {
        Vector3 back = ToEulerDegrees(EulerDegrees(e));
        // Different angle triples can describe the same rotation, so the test turns one vector by
        // both and compares the results, not the angles.
        EXPECT_LT(glm::length(glm::mat3_cast(EulerDegrees(back)) * Vector3(1, 2, 3) -
                              glm::mat3_cast(EulerDegrees(e)) * Vector3(1, 2, 3)),
                  1e-3);
    }
}

TEST(RectTransformLayout, AnchorsAndPivotAtTwoSizes) {
    RectTransform r;
    // Both anchors lie on the parent's top edge: the width follows the parent and the height is
    // sizeDelta.y alone. In a 720 x 1280 parent the width is 720 - 40 = 680 from x 20, and with
    // the pivot at the top the upper edge is at 1280 - 20 = 1260, the lower at 1100.
    r.anchorMin = {0, 1};
    r.anchorMax = {1, 1};
    r.pivot = {0.5f, 1};
    r.sizeDelta = {-40, 160};
    r.anchoredPosition = {0, -20};
    for (Vector2 parent : {Vector2{720, 1280}, Vector2{1080, 2340}}) {
        Rect rect = r.RectInParent(parent);
        EXPECT_FLOAT_EQ(rect.x, 20);
        EXPECT_FLOAT_EQ(rect.width, parent.x - 40);
        EXPECT_FLOAT_EQ(rect.y + rect.height, parent.y - 20);
        EXPECT_FLOAT_EQ(rect.height, 160);
    }
}

TEST(ColorMath, LerpEndsExactlyOnTarget) {
    Color a{0.9f, 0.1f, 0.3f, 0.0f}, b{0.35f, 0.7f, 0.3f, 1.0f};
    // Compared exactly, not nearly: at 1 the result must be the target itself, with no rounding
    // left over.
    EXPECT_EQ(Color::Lerp(a, b, 1), b);
    EXPECT_EQ(Color::Lerp(a, b, 0), a);
    EXPECT_EQ(Color::Lerp(a, b, 2), b);  // clamped
    EXPECT_EQ(Color::FromHex("#FF7A59"), (Color{1, 0x7A / 255.0f, 0x59 / 255.0f, 1}));
    EXPECT_THROW(Color::FromHex("FF7A59"), std::invalid_argument);
}

// The loader and the cloner come in as interfaces: without them the runtime says what is missing;
// with them, scenes and clones come from whatever implements them.
namespace {
class Card : public Component {
  public:
    std::string text;
    // Points at another object of the same hierarchy, so a clone has to refer to its own copy and
    // not to the original's.
    Ref<GameObject> back;
};
// Serves as loader and cloner at once, which is why the test passes it twice to InstallContent.
class FakeContent final : public SceneFileLoader, public ComponentCloner {
  public:
    // An empty result means that the name is not known.
    std::string ResolveScenePath(const std::string& nameOrPath) const override {
        return nameOrPath == "Table" ? "scenes/Table.json" : "";
    }
    void LoadSceneFile(Scene& scene, const std::string& contentPath) const override {
        GameObject* card = GameObject::Create("Card", &scene);
        // Storing the path lets the test see that the resolved path, not the bare name, arrived
        // here.
        card->AddComponent<Card>()->text = contentPath;
        GameObject* back = GameObject::Create("Back", &scene);
        back->SetParent(card);
        card->GetComponent<Card>()->back = back;
    }
    // Makes an empty component of the matching type; the values follow in CopyFields. What is not
    // a Transform is taken for a Card, which is enough for the scene built above.
    std::unique_ptr<Component> CreateLike(const Component& original) const override {
        if (dynamic_cast<const Transform*>(&original)) return std::make_unique<Transform>();
        return std::make_unique<Card>();
    }
    void CopyFields(Component& copy, const Component& original, const ObjectRemap& remap) const override {
        if (auto* t = dynamic_cast<Transform*>(&copy)) {  // transforms are cloned like any component
            // The shift by one in z is a marker: it shows in the test that the transform went
            // through this cloner.
            t->localPosition = dynamic_cast<const Transform&>(original).localPosition + Vector3(0, 0, 1);
            return;
        }
        auto* to = dynamic_cast<Card*>(&copy);
        auto* from = dynamic_cast<const Card*>(&original);
        if (!to || !from) return;
        to->text = from->text + " (copy)";
        // remap turns a pointer to an original object into one to its copy. The copy of a
        // GameObject is a GameObject again, so the static cast holds.
        to->back = static_cast<GameObject*>(remap(from->back.get()));
    }
};
}  // namespace

TEST(Content, WithoutALoaderAndClonerTheRuntimeSaysWhatIsMissing) {
    Runtime rt;
    // The load is only queued here, so the missing loader is reported by the Tick inside the try
    // block.
    rt.LoadScene("Table", LoadSceneMode::Single);
    try {
        rt.Tick(0.1f);
        FAIL() << "a scene file loaded without a loader";
    } catch (const MissingObjectError& e) {
        // The message must name the scene asked for and the call that would install a loader.
        EXPECT_NE(std::string(e.what()).find("'Table'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Content::Install"), std::string::npos) << e.what();
    }
    // The failed load leaves the runtime usable, so the same one serves for the cloning check.
    GameObject* card = GameObject::Create("Card", &rt.CreateScene("S"));
    try {
        Instantiate(*card);
        FAIL() << "cloned without a cloner";
    } catch (const MissingObjectError& e) {
        EXPECT_NE(std::string(e.what()).find("Card"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Content::Install"), std::string::npos) << e.what();
    }
}

TEST(Content, ScenesAndClonesComeThroughTheInstalledInterfaces) {
    FakeContent content;  // outlives the runtime
    Runtime rt;
    rt.InstallContent(content, content);
    rt.LoadScene("Table", LoadSceneMode::Single);
    rt.Tick(0.1f);
    // The scene is found by its short name, although its path is the resolved one.
    ASSERT_NE(rt.FindSceneByNameOrPath("Table"), nullptr);
    EXPECT_EQ(rt.ActiveScene()->path(), "scenes/Table.json");
    Card* original = FindFirstObjectByType<Card>();
    ASSERT_NE(original, nullptr);
    // Cloning one component copies its whole object with the children below it, which the checks
    // on Back rely on.
    Card* copy = Instantiate(*original);
    EXPECT_EQ(copy->text, "scenes/Table.json (copy)");
    EXPECT_EQ(copy->back.get(), copy->gameObject()->Find("Back"));  // remapped into the clone
    EXPECT_NE(copy->back.get(), original->back.get());
    EXPECT_EQ(copy->transform()->localPosition, original->transform()->localPosition + Vector3(0, 0, 1));
    EXPECT_EQ(copy->gameObject()->Find("Back")->transform()->parent(), copy->transform());
    // The original and its clone are both enabled, and nothing else holds a Card.
    EXPECT_EQ(rt.Enabled<Card>().size(), 2u);
}

// A throwing hook under each policy: LogAndContinue logs once with the object's path and the
// component's type and lets the rest of the batch run; Throw lets the error out of the frame.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/routines/Routine.h"

using namespace Engine;

namespace {

// Counts its hooks; throws from the one named `failIn`.
class Faulty : public Component {
  public:
    // Compared with the exact hook name in Hook(); left unset it matches none, so the component
    // only records its calls.
    std::string failIn;
    std::vector<std::string>* calls = nullptr;
    void Awake() override { Hook("Awake"); }
    void OnEnable() override { Hook("OnEnable"); }
    void Start() override { Hook("Start"); }
    void FixedUpdate() override { Hook("FixedUpdate"); }
    void Update() override { Hook("Update"); }
    void LateUpdate() override { Hook("LateUpdate"); }
    void OnGUI() override { Hook("OnGUI"); }
    void OnDisable() override { Hook("OnDisable"); }
    void OnDestroy() override { Hook("OnDestroy"); }

  private:
    // Records the call before throwing, so a failing hook still shows up in `calls`; the tests
    // rely on this to compare the failing component with its neighbours.
    void Hook(const std::string& hook) {
        if (calls) calls->push_back(name() + "." + hook);
        if (hook == failIn) throw std::runtime_error("broken " + hook);
    }
};

// Redirects the log into `lines` for its own lifetime and puts the previous sink back at the end.
// `lines` must stay declared before `previous`, whose initializer installs a sink that appends to
// it. The sink holds `this`, so an instance must not be copied or moved. The tests declare it
// ahead of their Runtime, so it also outlives whatever the runtime logs while being torn down.
struct LogCapture {
    std::vector<std::string> lines;
    Log::Sink previous = Log::SetSink([this](std::string_view l) { lines.emplace_back(l); });
    ~LogCapture() { Log::SetSink(previous); }
    // Keeps only lines that begin with "error in "; rfind with position 0 is a prefix test, so
    // other log output cannot upset the exact comparisons.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (auto& l : lines)
            if (l.rfind("error in ", 0) == 0) out.push_back(l);
        return out;
    }
};

class EveryHook : public ::testing::TestWithParam<const char*> {};

}  // namespace

// Three components in one batch, the middle one failing in the hook: the other two run that hook
// (and every later one) in three frames, an unload included, and one line names the failure.
TEST_P(EveryHook, FailsAloneAndIsLoggedOnce) {
    // A std::string, so that the comparisons below look at the text and not at the parameter's
    // pointer.
    const std::string hook = GetParam();
    LogCapture log;
    std::vector<std::string> calls;
    {
        // The runtime lives in an inner block, so it is gone before `calls` and the log are
        // examined, and both outlive it.
        Runtime rt;
        rt.hookErrors().SetPolicy(HookErrors::Policy::LogAndContinue);
        // The step equals the tick length, so one fixed step falls due per frame and FixedUpdate
        // fails as often as Update does.
        rt.clock().SetFixedDeltaTime(0.1f);
        rt.RegisterScene("Office", [&](Scene& s) {
            GameObject* desk = GameObject::Create("Desk", &s);
            for (const char* name : {"left", "middle", "right"}) {
                GameObject* o = GameObject::Create(name, &s);
                o->SetParent(desk);
                auto* f = o->AddComponent<Faulty>();
                f->calls = &calls;
                // Set after AddComponent, yet in time for Awake: while a scene is loading, Awake
                // waits until this builder has returned.
                if (std::string(name) == "middle") f->failIn = hook;
            }
        });
        rt.LoadScene("Office", LoadSceneMode::Single);
        for (int i = 0; i < 3; ++i) rt.Tick(0.1f);
        // The unload happens early in the fourth tick, which brings OnDisable and OnDestroy but no
        // further per-frame hooks.
        rt.UnloadSceneAsync("Office");
        rt.Tick(0.1f);
        // Count() counts each failure, not each logged line: an Update that throws in three frames
        // gives 3, while a hook that runs once in the object's life gives 1.
        EXPECT_EQ(rt.hookErrors().Count(), hook == "Awake" || hook == "OnEnable" || hook == "Start" ||
                                                   hook == "OnDisable" || hook == "OnDestroy"
                                               ? 1u
                                               : 3u);
    }
    auto count = [&](const std::string& line) { return std::count(calls.begin(), calls.end(), line); };
    for (const char* name : {"left", "right"}) EXPECT_GE(count(std::string(name) + "." + hook), 1) << name;
    // A component that threw is not switched off: with a failing Update, both left and middle are
    // called three times.
    EXPECT_EQ(count("left." + hook), count("middle." + hook));
    EXPECT_EQ(count("right.OnDestroy"), 1);
    // One line even where the failure came three times; the path starts at the root object.
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{"error in " + hook + " of Desk/middle (" +
                                                      TypeName<Faulty>() + "): broken " + hook}));
}

INSTANTIATE_TEST_SUITE_P(Hooks, EveryHook,
                         ::testing::Values("Awake", "OnEnable", "Start", "FixedUpdate", "Update",
                                           "LateUpdate", "OnGUI", "OnDisable", "OnDestroy"));

TEST(HookErrors, AFailingFrameHookOrRoutineStepDoesNotStopTheOthers) {
    struct Host : Component {
        Routine Fail() {
            // Yielding first moves the throw out of StartRoutine and into the routine step of the
            // first tick.
            co_yield nullptr;
            throw std::runtime_error("step failed");
        }
        int steps = 0;
        Routine Count() {
            for (;;) {
                ++steps;
                co_yield nullptr;
            }
        }
    };
    LogCapture log;
    Runtime rt;
    rt.hookErrors().SetPolicy(HookErrors::Policy::LogAndContinue);
    auto* host = GameObject::Create("Host", &rt.CreateScene("S"))->AddComponent<Host>();
    host->StartRoutine(Share(host->Fail()));
    host->StartRoutine(Share(host->Count()));
    int after = 0;
    // Added before the counting hook, so that `after` only advances if the phase goes on past a
    // throw. The token is kept because the logged line identifies the hook by it.
    EventToken failing = rt.AddHook(FramePhase::Render, [] { throw std::runtime_error("hook failed"); });
    rt.AddHook(FramePhase::Render, [&] { ++after; });
    for (int i = 0; i < 3; ++i) rt.Tick(0.1f);
    EXPECT_EQ(after, 3);
    EXPECT_EQ(host->steps, 4);                // the first step inside StartRoutine, then one per frame
    EXPECT_EQ(rt.RunningRoutineCount(), 1u);  // the failed routine ended
    // The routine's line comes first because routines are stepped before Render in the same frame.
    // The hook throws in all three frames but is logged once.
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                                "error in routine step of Host (" + host->TypeName() + "): step failed",
                                "error in Render hook #" + std::to_string(failing) + ": hook failed"}));
}

TEST(HookErrors, ThrowLetsTheFirstErrorOutOfTheFrameAndSaysWhere) {
    LogCapture log;
    Runtime rt;  // Throw is the default
    GameObject* o = GameObject::Create("Broken", &rt.CreateScene("S"));
    auto* f = o->AddComponent<Faulty>();
    f->failIn = "Update";
    EXPECT_THROW(rt.Tick(0.1f), std::runtime_error);
    // The context is recorded and the line logged under Throw as well, before the error reaches
    // the caller of Tick.
    EXPECT_EQ(rt.hookErrors().LastContext(), "Update of Broken (" + f->TypeName() + ")");
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{"error in Update of Broken (" + f->TypeName() + "): broken Update"}));
}

TEST(HookErrors, AnErrorLeavingNestedHooksNamesTheHookItCameFrom) {
    struct AwakeFails : Component {
        void Awake() override { throw std::runtime_error("no awake"); }
    };
    struct Parent : Component {
        // Awake of the new component runs inside AddComponent here, so its error passes through
        // this Start on the way out.
        void Start() override { GameObject::Create("Inner")->AddComponent<AwakeFails>(); }
    };
    LogCapture log;
    Runtime rt;
    GameObject::Create("Outer", &rt.CreateScene("S"))->AddComponent<Parent>();
    EXPECT_THROW(rt.Tick(0.1f), std::runtime_error);
    // One error crossing two hooks counts once, and the inner hook, Awake of Inner, keeps the
    // context instead of Start of Outer.
    EXPECT_EQ(rt.hookErrors().Count(), 1u);
    EXPECT_EQ(rt.hookErrors().LastContext().rfind("Awake of Inner (", 0), 0u)
        << rt.hookErrors().LastContext();
    EXPECT_EQ(log.Errors().size(), 1u);
}

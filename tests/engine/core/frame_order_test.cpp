// The order of one frame as a component and the modules' hooks see it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FramePhases.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/routines/Routine.h"

using namespace Engine;

namespace {

using Lines = std::vector<std::string>;

// Records every hook of its own; destroys itself in OnGUI of its second frame.
class Recorder : public Component {
  public:
    Lines* out = nullptr;
    void Awake() override { out->push_back("Awake"); }
    void OnEnable() override { out->push_back("OnEnable"); }
    void Start() override {
        out->push_back("Start");
        StartRoutine(Share(Steps()));
    }
    void FixedUpdate() override { out->push_back("FixedUpdate"); }
    void Update() override { out->push_back("Update"); }
    void LateUpdate() override { out->push_back("LateUpdate"); }
    void OnGUI() override {
        out->push_back("OnGUI");
        if (++passes == 2) Destroy(gameObject());
    }
    void OnDisable() override { out->push_back("OnDisable"); }
    void OnDestroy() override { out->push_back("OnDestroy"); }

  private:
    int passes = 0;
    Routine Steps() {
        out->push_back("routine first step");
        co_yield nullptr;
        out->push_back("routine step");
    }
};

}  // namespace

TEST(FramePhases, TheTableIsTheFrameOrder) {
    Lines names;
    for (const FramePhaseRow& row : kFrameTable) names.push_back(row.name);
    EXPECT_EQ(names, (Lines{"Scenes", "Starts", "Input", "FixedStep", "Update", "Routines", "Animation",
                            "LateUpdate", "Gui", "Render", "EndOfFrame", "Destroys"}));
}

TEST(FramePhases, AComponentAndEachPhaseHookSeeTheFrameInTableOrder) {
    Lines seen;  // outlives the runtime
    Runtime rt;
    rt.RegisterScene("Level", [&](Scene& s) {
        GameObject::Create("Recorder", &s)->AddComponent<Recorder>()->out = &seen;
    });
    // Hooks added in reverse table order: each still runs in its own phase.
    for (int i = static_cast<int>(kFramePhaseCount) - 1; i >= 0; --i) {
        const char* name = kFrameTable[i].name;
        rt.AddHook(kFrameTable[i].phase, [&seen, name] { seen.push_back(std::string("hook ") + name); });
    }
    rt.clock().SetFixedDeltaTime(0.02f);
    rt.LoadScene("Level", LoadSceneMode::Single);
    rt.Tick(0.025f);  // one fixed step is due
    // A routine started in a frame takes its next step in the next frame.
    EXPECT_EQ(
        seen,
        (Lines{"Awake",       "OnEnable",      "hook Scenes",    "Start",           "routine first step",
               "hook Starts", "hook Input",    "FixedUpdate",    "hook FixedStep",  "Update",
               "hook Update", "hook Routines", "hook Animation", "LateUpdate",      "hook LateUpdate",
               "OnGUI",       "hook Gui",      "hook Render",    "hook EndOfFrame", "hook Destroys"}));
    seen.clear();
    rt.Tick(0.02f);
    EXPECT_EQ(seen, (Lines{"hook Scenes", "hook Starts", "hook Input", "FixedUpdate", "hook FixedStep",
                           "Update", "hook Update", "routine step", "hook Routines", "hook Animation",
                           "LateUpdate", "hook LateUpdate", "OnGUI", "hook Gui", "hook Render",
                           "hook EndOfFrame", "OnDisable", "OnDestroy", "hook Destroys"}));
}

TEST(FramePhases, FixedStepsRepeatWithTheStepAsDeltaAndTheFrameDeltaAfter) {
    Runtime rt;
    rt.CreateScene("S");
    rt.clock().SetFixedDeltaTime(0.02f);
    std::vector<float> fixedDeltas, updateDeltas;
    rt.AddHook(FramePhase::FixedStep, [&] { fixedDeltas.push_back(rt.clock().deltaTime()); });
    rt.AddHook(FramePhase::Update, [&] { updateDeltas.push_back(rt.clock().deltaTime()); });
    rt.Tick(0.05f);  // two steps, 0.01 carried over
    rt.Tick(0.01f);  // one more
    rt.Tick(1.0f);   // far behind: at most eight
    EXPECT_EQ(fixedDeltas.size(), 2u + 1u + 8u);
    for (float d : fixedDeltas) EXPECT_FLOAT_EQ(d, 0.02f);
    EXPECT_EQ(updateDeltas, (std::vector<float>{0.05f, 0.01f, 1.0f}));
}

TEST(FramePhases, ARemovedHookNoLongerRuns) {
    Runtime rt;
    int calls = 0;
    EventToken token = rt.AddHook(FramePhase::Render, [&] { ++calls; });
    rt.Tick(0.1f);
    rt.RemoveHook(FramePhase::Render, token);
    rt.Tick(0.1f);
    EXPECT_EQ(calls, 1);
}

// A frame begun on its own (a runner loading scenes between frames): the clock and the Scenes row
// (and the Starts row, when asked) run first, the Tick after it runs the rest of that same frame,
// and the order and times every hook sees are those of a whole Tick.
TEST(FramePhases, ABegunFrameIsFinishedByTheNextTickAsOneFrame) {
    auto run = [](bool begin, bool throughStarts = false) {
        Lines seen;
        Runtime rt;
        rt.RegisterScene("Level", [&](Scene& s) {
            GameObject::Create("Recorder", &s)->AddComponent<Recorder>()->out = &seen;
        });
        for (FramePhase phase : {FramePhase::Scenes, FramePhase::Starts, FramePhase::Input})
            rt.AddHook(phase, [&, phase] {
                seen.push_back(std::string("hook ") + PhaseName(phase) + " at frame " +
                               std::to_string(rt.FrameCount()) + " time " +
                               std::to_string(rt.clock().time()));
            });
        rt.sceneLoaded.Add([&](SceneHandle, LoadSceneMode) {
            seen.push_back(std::string("loaded, loading ") + (rt.IsLoadingScenes() ? "yes" : "no"));
        });
        rt.LoadScene("Level", LoadSceneMode::Single);
        EXPECT_TRUE(rt.HasPendingScenes());
        if (begin && !throughStarts) {
            rt.BeginTick(0.5f);
            EXPECT_FALSE(rt.HasPendingScenes());
            EXPECT_EQ(seen.size(), 4u) << "Awake, OnEnable, sceneLoaded and the Scenes hook only";
            rt.BeginTick(0.5f);  // once per frame
        } else if (begin) {
            rt.BeginTick(0.5f, FramePhase::Starts);
            EXPECT_EQ(seen, (Lines{"Awake", "OnEnable", "loaded, loading yes",
                                   "hook Scenes at frame 1 time 0.500000", "Start", "routine first step",
                                   "hook Starts at frame 1 time 0.500000"}))
                << "up to the Starts row: no input yet";
            rt.BeginTick(0.5f, FramePhase::Starts);  // once per frame
        }
        rt.Tick(0.5f);
        rt.Tick(0.25f);
        EXPECT_EQ(rt.FrameCount(), 2);
        EXPECT_DOUBLE_EQ(rt.clock().time(), 0.75);
        EXPECT_FALSE(rt.IsLoadingScenes());
        return seen;
    };
    Lines whole = run(false);
    EXPECT_EQ(run(true), whole);
    EXPECT_EQ(run(true, true), whole);
    EXPECT_EQ(whole[2], "loaded, loading yes");
    EXPECT_EQ(whole[3], "hook Scenes at frame 1 time 0.500000");
}

namespace {

// Per-frame hooks chosen by the type: a pass calls only the components that have it, in wake order.
class UpdateOnly : public Component {
  public:
    std::vector<std::string>* out = nullptr;
    std::string label;
    void Update() override { out->push_back(label + ".Update"); }
};
class LateOnly : public Component {
  public:
    std::vector<std::string>* out = nullptr;
    std::string label;
    void LateUpdate() override { out->push_back(label + ".LateUpdate"); }
};
class Both : public LateOnly {
  public:
    void Update() override { out->push_back(label + ".Update"); }
};

template <class T>
T* Add(GameObject* o, std::vector<std::string>& out, std::string label) {
    auto* c = o->AddComponent<T>();
    c->out = &out;
    c->label = std::move(label);
    return c;
}

}  // namespace

TEST(FramePhases, PassesSkipComponentsWithoutTheHookAndKeepWakeOrderForTheRest) {
    std::vector<std::string> out;
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    auto* o = GameObject::Create("O", &s);
    Add<LateOnly>(o, out, "b");
    Add<Both>(o, out, "a");
    rt.Tick(0.01f);
    rt.Tick(0.01f);  // the passes have found who lacks what
    out.clear();
    auto* c = Add<UpdateOnly>(o, out, "c");
    Add<Both>(o, out, "d");
    rt.Tick(0.01f);
    EXPECT_EQ(out, (std::vector<std::string>{"a.Update", "c.Update", "d.Update", "b.LateUpdate",
                                             "a.LateUpdate", "d.LateUpdate"}));
    out.clear();
    c->SetEnabled(false);
    rt.Tick(0.01f);
    c->SetEnabled(true);
    rt.Tick(0.01f);
    EXPECT_EQ(out, (std::vector<std::string>{"a.Update", "d.Update", "b.LateUpdate", "a.LateUpdate",
                                             "d.LateUpdate", "a.Update", "c.Update", "d.Update",
                                             "b.LateUpdate", "a.LateUpdate", "d.LateUpdate"}));
}

// Destruction in every order a game writes it: from OnDestroy, from Awake and Start, twice, a parent
// with its child, during an unload and a single reload, with a routine running. Run under
// AddressSanitizer, a deferred reference that outlives its object is a heap-use-after-free here.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/routines/Routine.h"

using namespace Engine;

namespace {

// Destroys its targets from one of its hooks, as a minigame cleans up what it spawned.
class Destroyer : public Component {
  public:
    enum class When { Awake, Start, OnDestroy };
    When when = When::OnDestroy;
    std::vector<Ref<Object>> targets;
    std::vector<std::string>* journal = nullptr;

    void Awake() override { Act(When::Awake); }
    void Start() override { Act(When::Start); }
    void OnDestroy() override {
        if (journal) journal->push_back(name() + ".OnDestroy");
        Act(When::OnDestroy);
    }

  private:
    void Act(When now) {
        if (now != when) return;
        for (auto& t : targets)
            if (Object* o = t.get()) Destroy(o);
    }
};

class Counter : public Component {
  public:
    int* updates = nullptr;
    std::vector<std::string>* journal = nullptr;
    void Update() override {
        if (updates) ++*updates;
    }
    void OnDestroy() override {
        if (journal) journal->push_back(name() + ".OnDestroy");
    }
};

// Builds a scene whose root "Game" spawns "Figure 0".."Figure n-1" and destroys them in its OnDestroy.
void BuildSpawningScene(Scene& scene, int figures, std::vector<std::string>* journal) {
    GameObject* game = GameObject::Create("Game", &scene);
    std::vector<Ref<Object>> spawned;
    for (int i = 0; i < figures; ++i) {
        GameObject* figure = GameObject::Create("Figure " + std::to_string(i), &scene);
        figure->AddComponent<Counter>()->journal = journal;
        spawned.emplace_back(figure);
    }
    auto* d = game->AddComponent<Destroyer>();
    d->journal = journal;
    d->targets = std::move(spawned);
}

TEST(Deletion, DestroyFromOnDestroyDuringASingleReloadTouchesNoFreedObject) {
    std::vector<std::string> journal;
    Runtime rt;
    rt.RegisterScene("Core", [&](Scene& s) { BuildSpawningScene(s, 3, &journal); });
    rt.LoadScene("Core", LoadSceneMode::Single);
    rt.Tick(0.1f);
    ASSERT_NE(FindFirstObjectByType<Destroyer>(), nullptr);

    // Reloading singly unloads the scene; the game's OnDestroy destroys figures of that scene.
    rt.LoadScene("Core", LoadSceneMode::Single);
    rt.Tick(0.1f);
    rt.Tick(0.1f);
    // Every figure was destroyed once, with the scene; none twice.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Figure 0.OnDestroy"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Game.OnDestroy"), 1);
    EXPECT_EQ(FindObjectsByType<Counter>().size(), 3u) << "the new scene's figures are alive";
}

TEST(Deletion, DestroyFromOnDestroyDuringAnUnloadReachesObjectsOfOtherScenesAtTheFrameEnd) {
    std::vector<std::string> journal;
    Runtime rt;
    Scene& keep = rt.CreateScene("Keep");
    GameObject* survivor = GameObject::Create("Other", &keep);
    survivor->AddComponent<Counter>()->journal = &journal;
    rt.RegisterScene("Level", [&](Scene& s) { BuildSpawningScene(s, 2, &journal); });
    rt.LoadScene("Level", LoadSceneMode::Additive);
    rt.Tick(0.1f);
    auto* game = FindFirstObjectByType<Destroyer>();
    ASSERT_NE(game, nullptr);
    game->targets.emplace_back(survivor);
    Ref<GameObject> other(survivor);

    rt.UnloadSceneAsync("Level");
    rt.Tick(0.1f);
    EXPECT_FALSE(other) << "an object of another scene destroyed from OnDestroy goes at the frame end";
    rt.Tick(0.1f);
}

TEST(Deletion, DestroyFromAwakeAndFromStart) {
    for (auto when : {Destroyer::When::Awake, Destroyer::When::Start}) {
        Runtime rt;
        Scene& s = rt.CreateScene("S");
        GameObject* victim = GameObject::Create("Victim", &s);
        int updates = 0;
        victim->AddComponent<Counter>()->updates = &updates;
        GameObject* host = GameObject::Create("Host", &s);
        host->SetActive(false);
        auto* d = host->AddComponent<Destroyer>();
        d->when = when;
        d->targets = {Ref<Object>(victim), Ref<Object>(host)};  // itself too
        host->SetActive(true);
        Ref<GameObject> v(victim), h(host);
        rt.Tick(0.1f);
        rt.Tick(0.1f);
        EXPECT_FALSE(v);
        EXPECT_FALSE(h);
        EXPECT_EQ(updates, 0) << "an object destroyed before its first frame is never updated";
    }
}

TEST(Deletion, DestroyingTwiceAndAParentWithItsChildInOneFrame) {
    std::vector<std::string> journal;
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    GameObject* parent = GameObject::Create("Parent", &s);
    GameObject* child = GameObject::Create("Child", &s);
    child->SetParent(parent);
    parent->AddComponent<Counter>()->journal = &journal;
    Counter* childCounter = child->AddComponent<Counter>();
    childCounter->journal = &journal;
    Ref<GameObject> p(parent), c(child);
    Ref<Component> cc(childCounter);

    Destroy(child);
    Destroy(childCounter);  // a component of an object already going
    Destroy(parent);
    Destroy(parent);
    EXPECT_TRUE(p) << "destruction waits for the frame's end";
    rt.Tick(0.1f);
    EXPECT_FALSE(p);
    EXPECT_FALSE(c);
    EXPECT_FALSE(cc);
    // In the order asked for, each once.
    EXPECT_EQ(journal, (std::vector<std::string>{"Child.OnDestroy", "Parent.OnDestroy"}));
    Destroy(p.get());  // a handle that reads empty: nothing to do
    rt.Tick(0.1f);
}

TEST(Deletion, IsAliveTakesAHandleAndNeverReadsTheObject) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    Ref<GameObject> o(GameObject::Create("O", &s));
    EXPECT_TRUE(IsAlive(o));
    Destroy(o.get());
    EXPECT_TRUE(IsAlive(o)) << "alive until the frame's end";
    rt.Tick(0.1f);
    EXPECT_FALSE(IsAlive(o));
    EXPECT_FALSE(IsAlive(Ref<GameObject>()));
}

class Walker : public Component {
  public:
    int* steps = nullptr;
    Routine Walk() {
        for (;;) {
            ++*steps;
            co_yield nullptr;
        }
    }
    void Start() override { StartRoutine(Share(Walk())); }
};

TEST(Deletion, AnObjectWhoseRoutineIsRunningStopsItsRoutine) {
    Runtime rt;
    Scene& s = rt.CreateScene("S");
    GameObject* o = GameObject::Create("Walker", &s);
    int steps = 0;
    o->SetActive(false);
    o->AddComponent<Walker>()->steps = &steps;
    o->SetActive(true);
    rt.Tick(0.1f);
    rt.Tick(0.1f);
    int before = steps;
    EXPECT_GE(before, 2);
    Destroy(o);
    rt.Tick(0.1f);  // the routine is stepped in this frame, before the destroy
    rt.Tick(0.1f);
    rt.Tick(0.1f);
    EXPECT_LE(steps, before + 1);
    EXPECT_EQ(rt.RunningRoutineCount(), 0u);
}

}  // namespace

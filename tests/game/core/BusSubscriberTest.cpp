/*
 * Checks that components subscribed to the scene's EventBus stop receiving messages once they are
 * freed, and that subscribing without a bus throws. Three listener types subscribe in Awake and
 * append what they receive to a vector owned by the test. The tests load and unload scenes, call
 * Tick so the change has happened, then compare the subscription count and the recorded lines.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "game/core/BusSubscriber.h"
#include "game/core/EventBus.h"
#include "tests/game/core/TestMessages.h"

namespace {

using Lines = std::vector<std::string>;

// Records into its own state, so a call after it was freed would be a use after free.
class Listener : public BusSubscriber {
  public:
    // Borrowed from the test, which declares its Lines before the Runtime so that the vector
    // outlives every component.
    Lines* out = nullptr;
    std::string label;
    void Awake() override {
        Subscribe<TestLevelLoaded>([this](TestLevelLoaded& m) { Record(m.levelName); });
    }

  private:
    void Record(const std::string& what) {
        seen.push_back(what);
        if (out) out->push_back(label + ":" + what);
    }
    Lines seen;
};

// Overrides OnDestroy without calling the base: freeing it must still remove its subscriptions.
class ForgetfulListener : public BusSubscriber {
  public:
    Lines* out = nullptr;
    void Awake() override {
        // Subscribes to the base type, so the recorded line is the message's ToString, not its
        // level name. There is no null check on out because AddListener sets it before activation.
        Subscribe<Message>([this](Message& m) { out->push_back(m.ToString()); });
    }
    void OnDestroy() override {}
};

// A component with another base keeps a BusSubscriptions member instead.
class MemberListener : public Engine::Component {
  public:
    Lines* out = nullptr;
    void Awake() override {
        subscriptions.Subscribe<Message>([this](Message& m) { out->push_back("member:" + m.ToString()); });
    }
    BusSubscriptions subscriptions;
};

template <class T>
T* AddListener(Engine::Scene& scene, Lines& out, const std::string& name) {
    auto* object = Engine::GameObject::Create(name, &scene);
    object->SetActive(false);  // set fields before Awake subscribes
    auto* l = object->AddComponent<T>();
    l->out = &out;
    // Only Listener has a label; for the other two types this branch is discarded at compile time.
    if constexpr (requires { l->label; }) l->label = name;
    // Awake runs inside this call, so listeners subscribe in the order of the AddListener calls,
    // and a missing bus throws from here.
    object->SetActive(true);
    return l;
}

}  // namespace

TEST(BusSubscriber, ComponentsOfAnUnloadedSceneReceiveNothingMore) {
    Lines out;
    Engine::Runtime rt;
    rt.RegisterScene(
        "Core", [](Engine::Scene& s) { Engine::GameObject::Create("Bus", &s)->AddComponent<EventBus>(); });
    rt.RegisterScene("Level", [&](Engine::Scene& s) {
        AddListener<Listener>(s, out, "level");
        AddListener<ForgetfulListener>(s, out, "forgetful");
        AddListener<MemberListener>(s, out, "member");
    });
    Engine::SceneManager::LoadScene("Core");
    rt.Tick(0.1f);
    AddListener<Listener>(*rt.FindSceneByNameOrPath("Core"), out, "core");
    Engine::SceneManager::LoadScene("Level", Engine::LoadSceneMode::Additive);
    rt.Tick(0.1f);
    // One listener in Core plus three in Level.
    EXPECT_EQ(EventBus::Instance().Bus().SubscriptionCount(), 4u);

    EventBus::Send(std::make_shared<TestLevelLoaded>("one"));
    // Delivery follows subscription order, even between subscribers to the exact type and to the
    // Message base.
    EXPECT_EQ(out, (Lines{"core:one", "level:one", "TestLevelLoaded", "member:TestLevelLoaded"}));

    Engine::SceneManager::UnloadSceneAsync("Level");
    rt.Tick(0.1f);
    // All three ways of holding a subscription have let go, the one that skips the base OnDestroy
    // included; only the Core listener is left.
    EXPECT_EQ(EventBus::Instance().Bus().SubscriptionCount(), 1u);
    out.clear();
    EventBus::Send(std::make_shared<TestLevelLoaded>("two"));
    EXPECT_EQ(out, (Lines{"core:two"}));
}

TEST(BusSubscriber, SubscribersOutlivingTheBusLeaveQuietly) {
    Lines out;
    Engine::Runtime rt;
    rt.RegisterScene("Core", [&](Engine::Scene& s) {
        Engine::GameObject::Create("Bus", &s)->AddComponent<EventBus>();
        AddListener<Listener>(s, out, "core");
    });
    rt.RegisterScene("Menu", [&](Engine::Scene& s) { AddListener<Listener>(s, out, "menu"); });
    Engine::SceneManager::LoadScene("Core");
    rt.Tick(0.1f);
    Engine::SceneManager::LoadScene("Menu", Engine::LoadSceneMode::Additive);
    rt.Tick(0.1f);
    // Reloading the core scene singly frees the bus and every listener, in whatever order.
    Engine::SceneManager::LoadScene("Core", Engine::LoadSceneMode::Single);
    rt.Tick(0.1f);
    // The reloaded Core brings a new bus and one new listener; neither the old Core listener nor
    // the Menu one may count here.
    EXPECT_EQ(EventBus::Instance().Bus().SubscriptionCount(), 1u);
    EventBus::Send(std::make_shared<TestLevelLoaded>("fresh"));
    EXPECT_EQ(out, (Lines{"core:fresh"}));
}

TEST(BusSubscriber, SubscribingWithoutABusFails) {
    Lines out;
    Engine::Runtime rt;
    Engine::Scene& scene = rt.CreateScene("Empty");
    EXPECT_THROW(AddListener<Listener>(scene, out, "x"), Engine::MissingObjectError);
}

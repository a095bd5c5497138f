/*
 * Tests the static EventBus interface, which finds its bus component in the runtime's scenes and
 * forwards Subscribe, Send and Unsubscribe to it. The cases cover a missing, inactive, destroyed
 * or reloaded bus, and which subscribers a message reaches. Most build a Runtime, add a bus with
 * AddBus and record deliveries in local vectors or counters that the handlers capture by
 * reference. The last case checks the type registry filled by the module registration that runs
 * before the tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/core/EventBus.h"
#include "game/core/GameCoreModule.h"
#include "tests/ModuleSetup.h"
#include "tests/game/core/TestMessages.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered = RegisterBeforeTests([] { RegisterGameCoreModule(); });

namespace {

using Lines = std::vector<std::string>;

// The returned pointer is not owning: the component goes when its object or scene is destroyed.
EventBus* AddBus(Engine::Scene& scene, const std::string& name = "Bus") {
    return Engine::GameObject::Create(name, &scene)->AddComponent<EventBus>();
}

// Passes only if the call throws MissingObjectError with exactly this text. ADD_FAILURE records a
// failure without throwing, so a call that returns normally is reported too, and an error of
// another type leaves the function and fails the test.
void ExpectNoBus(const std::function<void()>& use) {
    try {
        use();
        ADD_FAILURE() << "no error";
    } catch (const Engine::MissingObjectError& e) {
        EXPECT_STREQ(e.what(), "EventBus was not found in scene");
    }
}

}  // namespace

TEST(SceneEventBus, EveryOperationFailsWithoutABus) {
    // Even an empty receipt must fail here: Unsubscribe needs a bus before the receipt matters.
    const std::vector<std::function<void()>> uses = {
        [] { EventBus::Instance(); },
        [] { EventBus::Send(std::make_shared<TestSaveLoaded>()); },
        [] { EventBus::Subscribe<Message>([](Message&) {}); },
        [] { EventBus::Unsubscribe(SubscriptionReceipt()); },
    };
    // Has to run before rt is constructed, or the case without a runtime would not be covered.
    for (auto& use : uses) ExpectNoBus(use);  // no runtime at all
    Engine::Runtime rt;
    rt.CreateScene("Empty");
    for (auto& use : uses) ExpectNoBus(use);  // a runtime, but no bus in its scenes
}

TEST(SceneEventBus, BusOnAnInactiveObjectIsNotFound) {
    Engine::Runtime rt;
    Engine::Scene& scene = rt.CreateScene("Core");
    EventBus* bus = AddBus(scene);
    bus->gameObject()->SetActive(false);
    ExpectNoBus([] { EventBus::Instance(); });
    bus->gameObject()->SetActive(true);
    // Reactivating the object is enough for the same component to be found again; it need not be
    // added anew.
    EXPECT_EQ(&EventBus::Instance(), bus);
}

TEST(SceneEventBus, BusExistsBeforeAnyCreationHook) {
    // Built on the stack with no object or scene, so no Awake has run and Bus() has to work from
    // construction alone.
    EventBus unattached;
    EXPECT_EQ(unattached.Bus().SubscriptionCount(), 0u);
}

TEST(SceneEventBus, SendReturnsTheSameObjectAfterDelivery) {
    Engine::Runtime rt;
    AddBus(rt.CreateScene("Core"));
    Lines j;
    EventBus::Subscribe<TestLevelLoaded>([&](TestLevelLoaded& m) { j.push_back(m.levelName); });
    auto message = std::make_shared<TestLevelLoaded>("Alpha");
    auto returned = EventBus::Send(message);
    // Compares the shared pointers, so an equal copy of the message would not pass.
    EXPECT_EQ(returned, message);
    EXPECT_EQ(j, (Lines{"Alpha"}));
    // Construct, send and keep in one expression.
    auto kept = EventBus::Send(std::make_shared<TestLevelLoaded>("Beta"));
    // Send returns the pointer type it was given, so the derived member can be read without a
    // cast.
    EXPECT_EQ(kept->levelName, "Beta");
}

TEST(SceneEventBus, MessageSubscriberSeesEveryMessageAndExactTypesOnlyTheirOwn) {
    Engine::Runtime rt;
    AddBus(rt.CreateScene("Core"));
    Lines all, loaded, family;
    EventBus::Subscribe<Message>([&](Message& m) { all.push_back(m.ToString()); });
    EventBus::Subscribe<TestLevelLoaded>([&](TestLevelLoaded& m) { loaded.push_back(m.ToString()); });
    EventBus::Subscribe<TestLevelMessage>([&](TestLevelMessage& m) { family.push_back(m.ToString()); });
    EventBus::Send(std::make_shared<TestLevelLoaded>("A"));
    EventBus::Send(std::make_shared<TestLevelFailed>("A"));
    EventBus::Send(std::make_shared<TestSaveLoaded>());
    // Delivery goes by the type Send is instantiated with, not by the object's own type. This
    // message therefore reaches only the Message subscriber: all gets a fourth line, while loaded
    // stays at one and family at two.
    EventBus::Send<Message>(std::make_shared<TestLevelLoaded>("A"));  // sent as the base
    EXPECT_EQ(all, (Lines{"TestLevelLoaded", "TestLevelFailed", "TestSaveLoaded", "TestLevelLoaded"}));
    EXPECT_EQ(loaded, (Lines{"TestLevelLoaded"}));
    EXPECT_EQ(family, (Lines{"TestLevelLoaded", "TestLevelFailed"}));
}

TEST(SceneEventBus, FilterAndUnsubscribeGoThroughTheSceneBus) {
    Engine::Runtime rt;
    AddBus(rt.CreateScene("Core"));
    Lines j;
    // The second callable is a filter: the handler runs only for messages it returns true for. Of
    // the three sends below, the first is filtered out, the second is recorded, and the third
    // comes after the subscription has ended.
    auto receipt =
        EventBus::Subscribe<Message>([&](Message& m) { j.push_back(m.ToString()); },
                                     [](Message& m) { return m.category == Message::Categories::Level; });
    EventBus::Send(std::make_shared<TestSaveLoaded>());
    EventBus::Send(std::make_shared<TestLevelFailed>("A"));
    EventBus::Unsubscribe(receipt);
    // Unsubscribing the same receipt again must do no harm.
    EventBus::Unsubscribe(receipt);
    EventBus::Send(std::make_shared<TestLevelFailed>("B"));
    EXPECT_EQ(j, (Lines{"TestLevelFailed"}));
    // The receipt can still be read after unsubscribing, and it names the subscribed type, not
    // that of a delivered message.
    EXPECT_EQ(receipt.Receipt()->EventMessageType(), std::type_index(typeid(Message)));
}

TEST(SceneEventBus, CacheIsReplacedOnceTheBusIsDestroyed) {
    Engine::Runtime rt;
    Engine::Scene& scene = rt.CreateScene("Core");
    EventBus* first = AddBus(scene, "First");
    EXPECT_EQ(&EventBus::Instance(), first);
    EventBus* second = AddBus(scene, "Second");
    EXPECT_EQ(&EventBus::Instance(), first) << "cached while the first lives";
    Engine::Destroy(first->gameObject());
    // Second may be expected only after this Tick, once the destruction of First has taken effect.
    rt.Tick(0.1f);
    EXPECT_EQ(&EventBus::Instance(), second);
}

TEST(SceneEventBus, ReloadingTheCoreSceneDropsEverySubscription) {
    Engine::Runtime rt;
    rt.RegisterScene("Core", [](Engine::Scene& s) { AddBus(s); });
    Engine::SceneManager::LoadScene("Core");
    rt.Tick(0.1f);
    int oldCalls = 0, newCalls = 0;
    EventBus::Subscribe<Message>([&](Message&) { ++oldCalls; });
    Engine::SceneManager::LoadScene("Core", Engine::LoadSceneMode::Single);
    rt.Tick(0.1f);
    // Goes to the bus of the reloaded scene. The first handler went with the old bus, so the
    // single send below raises newCalls to 1 and leaves oldCalls at 0.
    EventBus::Subscribe<Message>([&](Message&) { ++newCalls; });
    EventBus::Send(std::make_shared<TestSaveLoaded>());
    EXPECT_EQ(oldCalls, 0);
    EXPECT_EQ(newCalls, 1);
}

TEST(SceneEventBus, ComponentsAreRegistered) {
    EXPECT_NE(Engine::TypeRegistry::Get().Find("EventBus"), nullptr);
    const Engine::TypeInfo* game = Engine::TypeRegistry::Get().Find("Game");
    // ASSERT rather than EXPECT, here and for the size, because the lines below dereference the
    // pointer and index both fields.
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->fields.size(), 2u);
    EXPECT_EQ(game->fields[0].name, "winTexts");
    EXPECT_EQ(game->fields[1].name, "loseTexts");
}

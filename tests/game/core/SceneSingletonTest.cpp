/*
 * Checks how a component class finds its instance in the scene through Instance(): the lookup, the
 * error when there is none, and the cache kept for each class. Each test builds its own Runtime
 * and scene, and a cached instance must not be returned after its object or its runtime has gone.
 */
#include <gtest/gtest.h>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "game/core/SceneSingleton.h"

// Two classes from one template, so a cache shared between them would show up as one lookup
// disturbing the other.
class TestSystem : public SceneSingleton<TestSystem> {};
class OtherSystem : public SceneSingleton<OtherSystem> {};

TEST(SceneSingleton, MissingInstanceNamesTheClass) {
    Engine::Runtime rt;
    rt.CreateScene("Core");
    try {
        TestSystem::Instance();
        FAIL() << "no error";
    } catch (const Engine::MissingObjectError& e) {
        EXPECT_STREQ(e.what(), "TestSystem could not be found in scene.");
    }
}

TEST(SceneSingleton, FoundOnAnInactiveObject) {
    Engine::Runtime rt;
    Engine::Scene& scene = rt.CreateScene("Core");
    auto* object = Engine::GameObject::Create("Systems", &scene);
    object->SetActive(false);
    auto* system = object->AddComponent<TestSystem>();
    EXPECT_EQ(&TestSystem::Instance(), system);
}

TEST(SceneSingleton, EachClassHasItsOwnCacheReplacedAfterDestruction) {
    Engine::Runtime rt;
    Engine::Scene& scene = rt.CreateScene("Core");
    auto* first = Engine::GameObject::Create("A", &scene)->AddComponent<TestSystem>();
    auto* other = Engine::GameObject::Create("B", &scene)->AddComponent<OtherSystem>();
    EXPECT_EQ(&TestSystem::Instance(), first);
    EXPECT_EQ(&OtherSystem::Instance(), other);
    Engine::Destroy(first->gameObject());
    // The tick carries out the requested destruction before the lookup is tried again.
    rt.Tick(0.1f);
    EXPECT_THROW(TestSystem::Instance(), Engine::MissingObjectError);
    auto* second = Engine::GameObject::Create("C", &scene)->AddComponent<TestSystem>();
    EXPECT_EQ(&TestSystem::Instance(), second);
    EXPECT_EQ(&OtherSystem::Instance(), other);
}

TEST(SceneSingleton, StaleCacheFromAnEarlierRuntimeIsNotUsed) {
    {
        Engine::Runtime rt;
        Engine::GameObject::Create("A", &rt.CreateScene("Core"))->AddComponent<TestSystem>();
        TestSystem::Instance();
    }
    // This scene holds no TestSystem, so any instance returned here could only be the dead one of
    // the first runtime.
    Engine::Runtime rt;
    rt.CreateScene("Core");
    EXPECT_THROW(TestSystem::Instance(), Engine::MissingObjectError);
}

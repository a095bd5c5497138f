/*
 * Checks that a rectangle's anchors become the safe area divided by the screen size, worked out
 * when the component wakes. The screen is global state, so each test sets it before calling Fit,
 * and TearDown puts it back.
 */
#include <gtest/gtest.h>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "game/shell/SafeArea.h"

using Engine::GameObject;

namespace {

class SafeAreaTest : public ::testing::Test {
  protected:
    void TearDown() override {
        Engine::Screen::Set(720, 1280, 96);
        Engine::Screen::SetSafeArea({});
    }

    // A user-interface rectangle carrying a SafeArea, woken now.
    Engine::RectTransform* Fit() {
        GameObject* object = GameObject::CreateDormant("Safe", scene, nullptr, true);
        object->AddComponent<SafeArea>();
        runtime.Activate(*object);
        return static_cast<Engine::RectTransform*>(object->transform());
    }

    Engine::Runtime runtime;
    Engine::Scene& scene = runtime.CreateScene("Menu");
};

TEST_F(SafeAreaTest, AnchorsFollowTheSafeAreaOfATallPhone) {
    Engine::Screen::Set(1080, 2340, 400);
    // The lower edge is 80 / 2340 = 0.0342 and the upper (80 + 2180) / 2340 = 0.9658. The full
    // width gives 0 and 1.
    Engine::Screen::SetSafeArea({0, 80, 1080, 2180});
    Engine::RectTransform* rect = Fit();
    EXPECT_NEAR(rect->anchorMin.x, 0.0f, 1e-6);
    EXPECT_NEAR(rect->anchorMin.y, 0.0342f, 5e-5);
    EXPECT_NEAR(rect->anchorMax.x, 1.0f, 1e-6);
    EXPECT_NEAR(rect->anchorMax.y, 0.9658f, 5e-5);
    auto* fit = rect->gameObject()->GetComponent<SafeArea>();
    EXPECT_EQ(fit->minAnchor, rect->anchorMin);
    EXPECT_EQ(fit->maxAnchor, rect->anchorMax);
    EXPECT_EQ(fit->rectTransform.get(), rect);
}

TEST_F(SafeAreaTest, IsWorkedOutOnceAtCreation) {
    Engine::Screen::Set(1000, 2000, 400);
    Engine::Screen::SetSafeArea({100, 200, 800, 1600});
    Engine::RectTransform* rect = Fit();
    // Working it out again would give 0 and 1. The expected values come from the first area: 100 /
    // 1000 = 0.1 and (100 + 800) / 1000 = 0.9.
    Engine::Screen::SetSafeArea({0, 0, 1000, 2000});
    runtime.Tick(0.1f);
    EXPECT_EQ(rect->anchorMin, Engine::Vector2(0.1f, 0.1f));
    EXPECT_EQ(rect->anchorMax, Engine::Vector2(0.9f, 0.9f));
}

TEST_F(SafeAreaTest, NeedsARectTransform) {
    GameObject* object = GameObject::Create("Plain", &scene);
    EXPECT_THROW(object->AddComponent<SafeArea>(), Engine::MissingObjectError);
}

}  // namespace

// The glass demo on its real content, played through the input queue as a backend feeds it:
// shoot the middle pane, watch its shards come down and rest on the floor and then go; E outside
// the use zone does nothing and inside it breaks its pane; walking into the green zone breaks the
// last pane and removes the zone.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/effects/ShatterableGlass.h"
#include "engine/input/InputEvents.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflect/Content.h"
#include "game/demo/DemoModule.h"
#include "game/demo/UseArea.h"

using namespace Engine;

namespace {

constexpr float kDt = 1 / 60.0f;

struct GlassDemo {
    Runtime runtime;
    Scene* scene = nullptr;

    GlassDemo() {
        RegisterDemoModule();
        Content::SetRoots({std::string(OH_SOURCE_DIR) + "/content"});
        Screen::Set(1280, 720, 96);
        Content::Install(runtime);
        runtime.LoadScene("GlassDemo", LoadSceneMode::Single);
        runtime.Tick(kDt);
        scene = runtime.ActiveScene();
    }
    GameObject* Find(const std::string& path) const { return scene->Find(path); }
    ShatterableGlass* Glass(const std::string& name) const {
        return Find(name)->GetComponent<ShatterableGlass>();
    }
    float PlayerZ() const { return Find("Player")->transform()->position().z; }
    void Seconds(float s) {
        for (int i = 0, n = int(s / kDt + 0.5f); i < n; ++i) runtime.Tick(kDt);
    }
    // Holds W until the player has walked past `z` (or a time limit runs out).
    bool WalkTo(float z) {
        Input::QueueKey("w", true);
        for (int i = 0; i < 900 && PlayerZ() > z; ++i) runtime.Tick(kDt);
        Input::QueueKey("w", false);
        Seconds(0.5f);
        return PlayerZ() <= z;
    }
    void Press(const std::string& key) {
        Input::QueueKey(key, true);
        Seconds(0.1f);
        Input::QueueKey(key, false);
        Seconds(0.1f);
    }
};

}  // namespace

TEST(GlassDemo, ShootUseAndWalkInBreakTheirPanes) {
    GlassDemo demo;
    ASSERT_NE(demo.scene, nullptr);
    demo.Seconds(0.5f);

    demo.Press("e");
    EXPECT_FALSE(demo.Glass("Use Pane")->broken()) << "E outside the use zone";

    Input::QueueMouseButton(0, true);
    demo.Seconds(0.1f);
    Input::QueueMouseButton(0, false);
    ShatterableGlass* middle = demo.Glass("Pane Middle");
    ASSERT_TRUE(middle->broken()) << "the shot at the screen centre hits the middle pane";
    EXPECT_FALSE(demo.Glass("Pane Left")->broken());
    EXPECT_FALSE(demo.Glass("Pane Right")->broken());
    std::vector<GameObject*> shards = middle->shards();
    ASSERT_GE(shards.size(), 9u);

    demo.Seconds(2.5f);
    for (GameObject* s : middle->shards()) {
        EXPECT_LT(s->transform()->position().y, 0.1f) << s->name() << " lies on the floor";
        EXPECT_GT(s->transform()->position().y, -0.01f) << s->name();
        EXPECT_LT(glm::length(s->GetComponent<Rigidbody>()->velocity()), 0.2f) << s->name() << " is at rest";
    }

    ASSERT_TRUE(demo.WalkTo(-10.0f)) << "through the broken pane to the use zone, at z " << demo.PlayerZ();
    EXPECT_TRUE(demo.Find("Use Zone")->GetComponent<UseArea>()->PlayerIsHere);
    demo.Press("e");
    EXPECT_TRUE(demo.Glass("Use Pane")->broken()) << "E in the use zone";

    EXPECT_TRUE(middle->shards().empty()) << "the shot's shards have faded and gone";

    ASSERT_NE(demo.Find("Walk-in Zone"), nullptr);
    ASSERT_TRUE(demo.WalkTo(-16.0f)) << "into the walk-in zone, at z " << demo.PlayerZ();
    EXPECT_TRUE(demo.Glass("Walk-in Pane")->broken());
    EXPECT_EQ(demo.Find("Walk-in Zone"), nullptr) << "the one-shot zone is gone";
}

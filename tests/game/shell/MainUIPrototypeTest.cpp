/*
 * Plays the main menu by pressing its buttons between frames and checks which objects are active,
 * which triggers are set, how dark the overlay is and which scenes are loaded. Menu builds the
 * objects, and both fixtures share it: MenuWorld puts it alone in one scene for the shops and the
 * fade to black, while StartWork loads it beside the core systems to follow the change to a level.
 * Either way frames must run before the first press, because the buttons are connected in Start.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/io/Files.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/core/EventBus.h"
#include "game/progression/LevelSystem.h"
#include "game/progression/SaveGameSystem.h"
#include "game/shell/Fade.h"
#include "game/shell/MainUIPrototype.h"
#include "tests/game/shell/ShellWorld.h"

using Engine::GameObject;
using Engine::UI::Button;

namespace {

// The main menu's objects as a scene would author them, in the main state.
struct Menu {
    // Plain pointers into the scene that Build was given. Once StartWork has seen the menu scene
    // go, it reads just the fade's image, which belongs to the core scene.
    MainUIPrototype* ui = nullptr;
    Engine::Animator* hand = nullptr;
    Engine::Animator* camera = nullptr;
    std::map<std::string, GameObject*> objects;  // buttons and panels by name

    // The component is added first and its references are filled in afterwards. That order works
    // because they are needed when Start runs, on a later Tick, so Build must finish before the
    // next frame.
    void Build(Engine::Scene& scene) {
        GameObject* root = GameObject::Create("Menu", &scene);
        ui = root->AddComponent<MainUIPrototype>();
        hand = GameObject::Create("Hand", &scene)->AddComponent<Engine::Animator>();
        // The trigger names must match the ones behind shopHash and mainHash. Idle has no
        // transitions, so the hand stays in it and the tests look at the triggers instead.
        hand->controller = Controller({"shop", "main"}, {"Idle"});
        camera = GameObject::Create("Camera", &scene)->AddComponent<Engine::Animator>();
        // The first state is the default, so the camera begins in Main, and StateOf can tell the
        // three apart by name.
        camera->controller = Controller({}, {"Main", "Shop", "Logo"});
        ui->handAnimator = hand;
        ui->cameraStates = camera;
        // Each button is also entered in objects under its name, which is how Press and Activity
        // find it.
        auto button = [&](const std::string& name, bool active) {
            GameObject* object = GameObject::Create(name, &scene);
            objects[name] = object;
            object->SetActive(active);
            return object->AddComponent<Button>();
        };
        ui->watchButton = button("Watch", true);
        ui->suitButton = button("Suit", true);
        ui->ringButton = button("Ring", true);
        // Back begins inactive because the menu opens in its main state, and MainState() expects
        // the same.
        ui->backButton = button("Back", false);
        ui->workButton = button("Work", true);
        auto panel = [&](const std::string& name) {
            GameObject* object = GameObject::Create(name, &scene);
            object->SetActive(false);
            objects[name] = object;
            return object;
        };
        ui->showWatchShop = panel("WatchShop");
        ui->showSuitShop = panel("SuitShop");
        ui->showRingShop = panel("RingShop");
        // The overlay is not entered in objects, so Activity() leaves it out and the fade test
        // reaches it through ui->blackImage.
        ui->blackImage = GameObject::Create("Black", &scene)->AddComponent<Engine::UI::Image>();
    }

    // Which of the buttons and panels are active.
    std::map<std::string, bool> Activity() const {
        std::map<std::string, bool> out;
        for (auto& [name, object] : objects) out[name] = object->activeSelf();
        return out;
    }
    // Takes the five button names. A name that was not built makes at() throw, and the panels
    // carry no Button to press.
    void Press(const std::string& name) { objects.at(name)->GetComponent<Button>()->Press(); }
};

// The runtime is declared before the menu because it must exist when the constructor builds into
// it, and it outlives the menu's pointers.
struct MenuWorld {
    Engine::Runtime runtime;
    Menu menu;
    MenuWorld() {
        menu.Build(runtime.CreateScene("MainMenu"));
        runtime.Tick(0.1f);  // Start connects the buttons
    }
};

// The full expected map, all five buttons and three panels, so comparing it with Activity() also
// catches an object that should not have changed.
std::map<std::string, bool> MainState() {
    return {{"Watch", true}, {"Suit", true},       {"Ring", true},      {"Work", true},
            {"Back", false}, {"WatchShop", false}, {"SuitShop", false}, {"RingShop", false}};
}

// Triggers are set within the press and are checked before the Tick. The camera's state is read
// after a Tick, when the animator has been updated.
TEST(MainUIPrototype, TheSuitShopAndBackRestoreTheMainStateExactly) {
    MenuWorld world;
    Menu& menu = world.menu;
    ASSERT_EQ(menu.Activity(), MainState());

    menu.Press("Suit");
    EXPECT_TRUE(menu.hand->IsTriggerSet(MainUIPrototype::shopHash));
    EXPECT_FALSE(menu.hand->IsTriggerSet(MainUIPrototype::mainHash));
    world.runtime.Tick(0.1f);
    EXPECT_EQ(StateOf(*menu.camera), "Shop");
    // Starts from the main state and changes six entries: four buttons off, Back and SuitShop on.
    // WatchShop and RingShop stay false.
    auto shop = MainState();
    for (auto name : {"Watch", "Suit", "Ring", "Work"}) shop[name] = false;
    shop["Back"] = true;
    shop["SuitShop"] = true;
    EXPECT_EQ(menu.Activity(), shop);

    menu.Press("Back");
    EXPECT_TRUE(menu.hand->IsTriggerSet(MainUIPrototype::mainHash));
    // Going back must also leave the shop trigger clear, so that one of the two is set at a time.
    EXPECT_FALSE(menu.hand->IsTriggerSet(MainUIPrototype::shopHash));
    world.runtime.Tick(0.1f);
    EXPECT_EQ(StateOf(*menu.camera), "Main");
    EXPECT_EQ(menu.Activity(), MainState());
}

struct ShopCase {
    const char* button;
    const char* panel;
};

class MainUIPrototypeShops : public ::testing::TestWithParam<ShopCase> {};

// Reads the activity without a Tick, so the panels must switch during the press itself. For Watch,
// WatchShop must be true and the other two false. One side is made a std::string because comparing
// two char pointers would compare addresses.
TEST_P(MainUIPrototypeShops, EachShopButtonShowsOnlyItsOwnPanel) {
    MenuWorld world;
    world.menu.Press(GetParam().button);
    auto activity = world.menu.Activity();
    for (auto panel : {"WatchShop", "SuitShop", "RingShop"})
        EXPECT_EQ(activity[panel], std::string(panel) == GetParam().panel) << panel;
    EXPECT_TRUE(activity["Back"]);
    EXPECT_FALSE(activity["Work"]);
}

INSTANTIATE_TEST_SUITE_P(Shops, MainUIPrototypeShops,
                         ::testing::Values(ShopCase{"Watch", "WatchShop"}, ShopCase{"Suit", "SuitShop"},
                                           ShopCase{"Ring", "RingShop"}));

// The argument 2 is alpha per second, so a 0.3 s frame adds 0.6. The first step gives 0.6, which
// is below 1, so a second follows and gives 1.2; there the routine ends and the later frames
// change nothing.
TEST(MainUIPrototype, FadeoutToBlackDarkensAtFadeSpeedUntilOpaque) {
    MenuWorld world;
    Engine::UI::Image& black = *world.menu.ui->blackImage;
    // The colour is deliberately not black and raycastTarget starts false, so the checks at the
    // end show that red was kept and that the fade turned raycastTarget on.
    black.color = {0.1f, 0.2f, 0.3f, 0};
    black.raycastTarget = false;
    auto* driver = world.menu.ui->gameObject()->AddComponent<FrameAction>();
    // MenuWorld has already run one frame, so frame 2 is the first Tick of the loop below.
    // Starting the routine within that frame's Update lets its first step land in alphas[0].
    driver->atFrame = 2;
    driver->action = [&] { world.menu.ui->StartRoutine(Engine::Share(world.menu.ui->FadeoutToBlack(2))); };

    std::vector<float> alphas;
    for (int i = 0; i < 6; ++i) {
        world.runtime.Tick(0.3f);
        alphas.push_back(black.color.a);
    }
    EXPECT_TRUE(black.raycastTarget);
    ASSERT_EQ(alphas.size(), 6u);
    EXPECT_FLOAT_EQ(alphas[0], 0.6f);
    EXPECT_FLOAT_EQ(alphas[1], 1.2f);  // the last step may go past 1
    EXPECT_FLOAT_EQ(alphas[5], 1.2f);  // and then it stops
    EXPECT_EQ(black.color.r, 0.1f);
}

// The whole start of work: core scene with the bus, level and save systems and the fade; the main
// menu; one level. Work fades to black, then fades back while the menu gives way to the level.
class StartWork : public ::testing::Test {
  protected:
    // Gives each test its own empty persistent folder. mkdtemp replaces the six X characters in
    // place, so it needs a writable string, and root_ is taken from the changed text.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "oh-shell-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        Engine::Files::SetPersistentDataPath(root_);
    }
    // The path is reset before the folder goes. The error_code overload keeps a failed removal
    // from throwing out of the teardown.
    void TearDown() override {
        Engine::Files::SetPersistentDataPath("");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // Registers the three scenes as builders that run when a scene is loaded, then loads the core
    // scene. Its LevelSystem brings in the menu, and the two frames take that as far as connected
    // buttons. withFade is captured by value because the builder can run later.
    void Boot(bool withFade) {
        runtime.RegisterScene("Core", [this, withFade](Engine::Scene& s) {
            GameObject::Create("EventBus", &s)->AddComponent<EventBus>();
            auto* levels = GameObject::Create("LevelSystem", &s)->AddComponent<LevelSystem>();
            levels->coreScene = SceneReference("Core");
            levels->mainMenuScene = SceneReference("MainMenu");
            levels->levels.emplace_back("scenes/levels/Office.json");
            GameObject::Create("SaveGameSystem", &s)->AddComponent<SaveGameSystem>();
            if (withFade) {
                GameObject* overlay = GameObject::Create("Fade", &s);
                image = overlay->AddComponent<Engine::UI::Image>();
                image->color = {0, 0, 0, 0};
                fade = overlay->AddComponent<Fade>();
                // With 0.25 s frames a duration of 0.5 s changes alpha by 0.5 a step, so the
                // expected values are exact.
                fade->fadeDuration = 0.5f;
            }
        });
        runtime.RegisterScene("MainMenu", [this](Engine::Scene& s) { menu.Build(s); });
        runtime.RegisterScene("Office", [](Engine::Scene& s) { GameObject::Create("Level", &s); });
        Engine::SceneManager::LoadScene("Core");
        runtime.Tick(0.25f);
        runtime.Tick(0.25f);  // the menu's Start has connected its buttons
    }
    bool Loaded(const std::string& scene) const { return runtime.FindSceneByNameOrPath(scene) != nullptr; }

    Engine::Runtime runtime;
    Menu menu;
    Engine::UI::Image* image = nullptr;
    Fade* fade = nullptr;

  private:
    std::string root_;
};

// Alpha goes 0.5 on the press, then within one Tick up to 1 and back to 0.5, then 0. The menu is
// still loaded in the frame that turns black, and one frame later the level has taken its place.
TEST_F(StartWork, FadesToBlackThenBackWhileTheMenuGivesWayToTheLevel) {
    Boot(true);
    menu.Press("Work");  // between frames: the fade's first step counts the last frame's 0.25 s
    EXPECT_TRUE(image->raycastTarget);
    EXPECT_FLOAT_EQ(image->color.a, 0.5f);

    runtime.Tick(0.25f);  // black: the fade back starts at once and the level is requested
    EXPECT_EQ(StateOf(*menu.camera), "Logo");
    EXPECT_FALSE(image->raycastTarget);
    EXPECT_FLOAT_EQ(image->color.a, 0.5f);
    EXPECT_TRUE(Loaded("MainMenu"));
    EXPECT_FALSE(Loaded("Office"));

    runtime.Tick(0.25f);
    EXPECT_FALSE(Loaded("MainMenu"));
    EXPECT_TRUE(Loaded("Office"));
    EXPECT_EQ(image->color.a, 0.0f);
    EXPECT_FALSE(image->raycastTarget);
}

// The error must come out of Press itself, not out of a later frame.
TEST_F(StartWork, WithoutAFadeWorkIsAMissingObjectError) {
    Boot(false);
    EXPECT_THROW(menu.Press("Work"), Engine::MissingObjectError);
}

}  // namespace

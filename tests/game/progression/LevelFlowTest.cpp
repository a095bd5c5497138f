/*
 * Checks how LevelSystem leads the game from boot through the menu into a level, on to a win or
 * loss and back through a reload, and what is sent and saved on the way. LevelWorld registers the
 * scenes and runs the real bus, level and save systems, while probe components write into one
 * shared journal whose order shows the order of events. A test that needs a certain stage stores
 * it on disk before it creates the world. Each Frame then carries out the scene change requested
 * before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/reflect/ReadContext.h"
#include "game/core/BusSubscriber.h"
#include "game/core/EventBus.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/LevelSystem.h"
#include "game/progression/Persistent.h"
#include "game/progression/ProgressionModule.h"
#include "game/progression/SaveGameLoaded.h"
#include "game/progression/SaveGameSystem.h"
#include "tests/ModuleSetup.h"
#include "tests/game/progression/ProgressionFixture.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered =
    RegisterBeforeTests([] { RegisterProgressionModule(); });

using Engine::GameObject;
using Engine::LoadSceneMode;
using Engine::Scene;

namespace {

using Journal = std::vector<std::string>;

// Holds a shared pointer, so a test can still inspect the message long after its handlers have
// returned.
struct Seen {
    std::shared_ptr<LevelMessage> message;
    std::int32_t recordStage;  // currentStage of the save record while the handler ran
};

// In the core scene: every level message, with the stage the record held at that moment.
class Recorder : public BusSubscriber {
  public:
    // Both pointers are borrowed from LevelWorld and set by the scene builder; the handler uses
    // them without a null check.
    Journal* journal = nullptr;
    std::vector<Seen>* seen = nullptr;
    void Awake() override {
        // Subscribing to the base type catches LevelLoaded, LevelComplete and LevelFailed alike,
        // with the concrete type recovered later by dynamic_cast.
        Subscribe<LevelMessage>([this](const std::shared_ptr<LevelMessage>& m) {
            seen->push_back({m, SaveGameSystem::Data().currentStage});
            journal->push_back("core:" + m->ToString());
        });
    }
};

// In the main menu: wakes and subscribes before the first message of the game.
class MenuProbe : public BusSubscriber {
  public:
    // The builder sets this after AddComponent returns, yet Awake already writes through it. The
    // tests therefore rely on Awake running only once the scene builder is done.
    Journal* journal = nullptr;
    void Awake() override {
        journal->push_back("menu.Awake");
        Subscribe<SaveGameLoaded>([this](SaveGameLoaded&) { journal->push_back("menu:SaveGameLoaded"); });
    }
};

// In a level scene: stands for the minigame, which subscribes to LevelLoaded in its creation hook.
class LevelProbe : public BusSubscriber {
  public:
    Journal* journal = nullptr;
    std::string label;
    void Awake() override {
        journal->push_back(label + ".Awake");
        Subscribe<LevelLoaded>(
            [this](LevelLoaded& m) { journal->push_back(label + ":LevelLoaded " + m.levelName); });
    }
    // Marks the start of the level's first frame, the point by which LevelLoaded must have
    // arrived.
    void Start() override { journal->push_back(label + ".Start"); }
};

// The game's scene arrangement with test scenes: "Core" (bus, level and save systems, recorder),
// "Menu" and one scene per level name.
struct LevelWorld {
    Engine::Runtime runtime;
    Journal journal;
    std::vector<Seen> seen;
    int changes = 0;  // LevelSystem.OnChanged raised

    explicit LevelWorld(std::vector<std::string> levelNames = {"A", "B", "C"}, bool canProgress = true) {
        // The builder runs again on each Reload, so it keeps its own copies of the names and the
        // flag. It also captures this, so a LevelWorld must stay where it was constructed.
        runtime.RegisterScene("Core", [this, levelNames, canProgress](Scene& s) {
            GameObject::Create("EventBus", &s)->AddComponent<EventBus>();
            auto* levels = GameObject::Create("LevelSystem", &s)->AddComponent<LevelSystem>();
            levels->coreScene = SceneReference("Core");
            levels->mainMenuScene = SceneReference("Menu");
            // The system gets a path while the scene is registered by its bare name:
            // "scenes/levels/A.json" has to lead to the scene "A".
            for (auto& name : levelNames) levels->levels.emplace_back("scenes/levels/" + name + ".json");
            levels->canProgress = canProgress;
            levels->OnChanged.Add([this] { ++changes; });
            GameObject::Create("SaveGameSystem", &s)->AddComponent<SaveGameSystem>();
            auto* recorder = GameObject::Create("Recorder", &s)->AddComponent<Recorder>();
            recorder->journal = &journal;
            recorder->seen = &seen;
        });
        runtime.RegisterScene("Menu", [this](Scene& s) {
            GameObject::Create("Menu", &s)->AddComponent<MenuProbe>()->journal = &journal;
        });
        for (auto& name : levelNames)
            runtime.RegisterScene(name, [this, name](Scene& s) {
                auto* probe = GameObject::Create("Minigame", &s)->AddComponent<LevelProbe>();
                probe->journal = &journal;
                probe->label = name;
            });
        // This only requests the core scene. Its objects come to life in the first Frame, which is
        // why an error in the level list surfaces there and not in this constructor.
        Engine::SceneManager::LoadScene("Core", LoadSceneMode::Single);
    }

    void Frame() { runtime.Tick(1.0f / 60); }
    // Boots, leaves the menu for the level of the current stage and lets it load.
    void PlayToLevel() {
        // The first frame brings up Core and Menu; the second, after LoadNextScene, replaces the
        // menu with the level.
        Frame();
        LevelSystem::Instance().LoadNextScene();
        Frame();
    }
    std::vector<std::string> SceneNames() const {
        std::vector<std::string> names;
        for (auto& s : runtime.Scenes()) names.push_back(s->name());
        return names;
    }
    // Returns the journal's size when the line is absent, so a missing line counts as later than
    // every recorded one. An "a before b" check would thus pass with b missing, and tests compare
    // with the size to rule that out.
    std::size_t Position(const std::string& line) const {
        return std::find(journal.begin(), journal.end(), line) - journal.begin();
    }
};

// Writes a record in the format that fits the current build type: JSON for development, binary for
// release. A test that switches the build type must do so before calling this.
void StoreStage(std::int32_t stage) {
    SaveFileData d;
    d.currentStage = stage;
    if (Engine::Build::IsDevelopment())
        Persistent::SaveJson(d, SaveGameSystem::JsonFilePath());
    else
        Persistent::SaveBin(d, SaveGameSystem::BinFilePath());
}

// Reads the file itself and not the record in memory, so it shows what was really saved. The
// result -1 means that there is no record.
std::int32_t StoredStage() {
    auto record = Persistent::LoadFile(Engine::Build::IsDevelopment() ? SaveGameSystem::JsonFilePath()
                                                                      : SaveGameSystem::BinFilePath());
    return record ? record->currentStage : -1;
}

}  // namespace

using LevelFlowTest = ProgressionTest;

// With three levels the index is stage % 3 and the variation is stage / 3: stage 7 gives index 1,
// which is "B", and variation 2, its third round.
TEST_F(LevelFlowTest, StagePicksLevelByRemainderAndVariationByQuotient) {
    struct Case {
        std::int32_t stage;
        std::string level;
        std::int32_t index, variation;
    };
    std::vector<Case> cases = {{0, "A", 0, 0}, {1, "B", 1, 0}, {2, "C", 2, 0},
                               {3, "A", 0, 1}, {4, "B", 1, 1}, {7, "B", 1, 2}};
    for (const Case& c : cases) {
        StoreStage(c.stage);
        // The world lives for one pass of the loop, so each case boots anew from the stage just
        // stored.
        LevelWorld world;
        world.PlayToLevel();
        EXPECT_EQ(world.SceneNames(), (std::vector<std::string>{"Core", c.level})) << "stage " << c.stage;
        ASSERT_EQ(world.seen.size(), 1u) << "stage " << c.stage;
        auto* loaded = dynamic_cast<LevelLoaded*>(world.seen[0].message.get());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->levelName, c.level);
        EXPECT_EQ(loaded->stage, c.stage);
        EXPECT_EQ(loaded->levelIndex, c.index);
        EXPECT_EQ(loaded->levelVariation, c.variation);
        EXPECT_EQ(LevelSystem::Instance().CurrentScene().name(), c.level);
    }
}

// Builds the messages directly, without a world; the arguments are name, stage, index and
// variation. The failed text joins name and variation with a space where the other two use an
// underscore, and the progress event's level name leaves the variation out.
TEST_F(LevelFlowTest, LevelMessagesBuildTheirTextsAndProgressEvents) {
    struct Case {
        std::shared_ptr<LevelMessage> message;
        std::string log;
        ProgressStatus status;
    };
    std::vector<Case> cases = {
        {std::make_shared<LevelLoaded>("Alpha", 7, 1, 2), "Finished loading Level_7 (Alpha_2)",
         ProgressStatus::Start},
        {std::make_shared<LevelComplete>("Alpha", 7, 1, 2), "Level_7 complete (Alpha_2)",
         ProgressStatus::Complete},
        {std::make_shared<LevelFailed>("Alpha", 7, 1, 2), "Level_7 failed (Alpha 2)", ProgressStatus::Fail},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.message->logMessage, c.log);
        EXPECT_EQ(c.message->category, Message::Categories::Level);
        auto* progress = dynamic_cast<ProgressEvent*>(c.message->analyticsEvent.get());
        ASSERT_NE(progress, nullptr) << c.log;
        EXPECT_EQ(progress->progressStatus, c.status);
        EXPECT_EQ(progress->levelName, "Level_7_Alpha");
        EXPECT_FALSE(progress->score.has_value());
        EXPECT_EQ(c.message->levelIndex, 1);
    }
    // Carries neither a log text nor an analytics event, unlike the three level messages above.
    LevelEndReached end;
    EXPECT_EQ(end.category, Message::Categories::Default);
    EXPECT_EQ(end.logMessage, "");
    EXPECT_EQ(end.analyticsEvent, nullptr);
}

TEST_F(LevelFlowTest, BootLoadsTheMenuAwakeBeforeTheFirstMessage) {
    LevelWorld world;
    world.Frame();
    EXPECT_EQ(world.SceneNames(), (std::vector<std::string>{"Core", "Menu"}));
    EXPECT_LT(world.Position("menu.Awake"), world.Position("menu:SaveGameLoaded"));
    // Needed beside the check above, which would also pass if the message had never arrived.
    EXPECT_NE(world.Position("menu:SaveGameLoaded"), world.journal.size());
    EXPECT_TRUE(world.seen.empty());  // the menu is no level
    EXPECT_EQ(LevelSystem::Instance().Levels(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_FALSE(LevelSystem::Instance().CurrentScene().IsValid());
    // Booting into the menu raises OnChanged once; loading a level later brings the count to 2.
    EXPECT_EQ(world.changes, 1);
}

TEST_F(LevelFlowTest, LevelLoadedComesAfterTheLevelsCreationHooksAndBeforeItsFirstFrame) {
    LevelWorld world;
    world.PlayToLevel();
    std::size_t awake = world.Position("A.Awake");
    std::size_t ownCopy = world.Position("A:LevelLoaded A");
    std::size_t start = world.Position("A.Start");
    // The level subscribes in its own Awake, so the message has to be sent after that hook or the
    // level would never hear of its own loading.
    ASSERT_NE(ownCopy, world.journal.size()) << "the level's own subscription missed LevelLoaded";
    EXPECT_LT(awake, ownCopy);
    EXPECT_LT(ownCopy, start);
    // The core scene's recorder must have its copy before the level starts as well.
    EXPECT_LT(world.Position("core:LevelLoaded"), start);
    EXPECT_EQ(world.changes, 2);
}

TEST_F(LevelFlowTest, LoadNextSceneActsOnlyOnce) {
    LevelWorld world;
    world.Frame();
    LevelSystem::Instance().LoadNextScene();
    LevelSystem::Instance().LoadNextScene();  // a double tap during the fade
    world.Frame();
    LevelSystem::Instance().LoadNextScene();  // after the level has loaded
    // Two more frames give a wrongly accepted request time to show up as another scene or a second
    // LevelLoaded.
    world.Frame();
    world.Frame();
    EXPECT_EQ(world.SceneNames(), (std::vector<std::string>{"Core", "A"}));
    EXPECT_EQ(world.seen.size(), 1u);
}

TEST_F(LevelFlowTest, WinAdvancesAfterTheHandlersAndSaves) {
    // Stage 4 is "B" in variation 1 (4 % 3 = 1, 4 / 3 = 1). After a win, stage 5 leads to "C";
    // where progress is held back, the stage stays 4 and "B" comes again.
    struct Case {
        bool development, canProgress;
        std::int32_t stageAfter;
    };
    // A release build always advances; only a development build honours canProgress = false.
    std::vector<Case> cases = {{false, true, 5}, {false, false, 5}, {true, true, 5}, {true, false, 4}};
    for (const Case& c : cases) {
        // Has to come before StoreStage, which picks the file format by build type.
        Engine::Build::SetDevelopment(c.development);
        StoreStage(4);
        LevelWorld world({"A", "B", "C"}, c.canProgress);
        world.PlayToLevel();
        LevelSystem::Instance().Win();
        // Entry 0 is the LevelLoaded from PlayToLevel and entry 1 the outcome of Win.
        ASSERT_EQ(world.seen.size(), 2u);
        auto* complete = dynamic_cast<LevelComplete*>(world.seen[1].message.get());
        ASSERT_NE(complete, nullptr);
        EXPECT_EQ(complete->stage, 4);
        EXPECT_EQ(complete->levelName, "B");
        EXPECT_EQ(complete->levelVariation, 1);
        EXPECT_EQ(world.seen[1].recordStage, 4) << "handlers must see the stage of the level just won";
        // Checks the record in memory first and then the file, since Win has to update both.
        EXPECT_EQ(SaveGameSystem::Data().currentStage, c.stageAfter);
        EXPECT_EQ(StoredStage(), c.stageAfter) << "dev " << c.development << " canProgress " << c.canProgress;

        // The loop goes on with the level of the new stage (the same one when the stage stayed).
        LevelSystem::Instance().Reload();
        // Reload goes back to the core scene and the menu, so the same two steps as at boot lead
        // to the next level.
        world.PlayToLevel();
        std::string expected = c.stageAfter == 5 ? "C" : "B";
        EXPECT_EQ(world.SceneNames(), (std::vector<std::string>{"Core", expected}));
    }
}

TEST_F(LevelFlowTest, LossKeepsTheStageAndSavesNothing) {
    {
        LevelWorld world;
        world.PlayToLevel();
        LevelSystem::Instance().Lose();
        ASSERT_EQ(world.seen.size(), 2u);
        EXPECT_NE(dynamic_cast<LevelFailed*>(world.seen[1].message.get()), nullptr);
        EXPECT_EQ(SaveGameSystem::Data().currentStage, 0);
        EXPECT_TRUE(Entries(Path("")).empty());
    }
    StoreStage(2);
    // Lists the directory before the world boots, so a file added by the boot, the load or the
    // loss would show as a difference.
    auto before = Entries(SaveDir());
    LevelWorld world;
    world.PlayToLevel();
    LevelSystem::Instance().Lose();
    EXPECT_EQ(world.seen.back().message->stage, 2);
    EXPECT_EQ(StoredStage(), 2);
    EXPECT_EQ(Entries(SaveDir()), before);  // not even a backup: nothing was written
}

TEST_F(LevelFlowTest, ReloadRestoresTimeScaleAndStartsAFreshBus) {
    LevelWorld world;
    world.PlayToLevel();
    // The reference does not keep the bus alive; it turns false once the old core scene and its
    // bus are destroyed.
    Engine::Ref<EventBus> oldBus(&EventBus::Instance());
    Engine::Time::SetTimeScale(0);
    LevelSystem::Instance().Reload();
    // Checked before the next frame: Reload itself must restore the time scale, so that a game
    // paused at 0 does not come back frozen.
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
    world.Frame();

    EXPECT_FALSE(oldBus);
    EXPECT_EQ(world.SceneNames(), (std::vector<std::string>{"Core", "Menu"}));
    // Only the fresh scenes' subscriptions: the recorder's and the menu's, none from the old level.
    EXPECT_EQ(EventBus::Instance().Bus().SubscriptionCount(), 2u);
    // One entry from the boot and one from the reload, so the fresh save system announces its
    // record again.
    EXPECT_EQ(std::count(world.journal.begin(), world.journal.end(), "menu:SaveGameLoaded"), 2);
    // The old level's probe must not react to this message: the count stays at the one entry from
    // its own load.
    EventBus::Send(std::make_shared<LevelLoaded>("A", 0, 0, 0));
    EXPECT_EQ(std::count(world.journal.begin(), world.journal.end(), "A:LevelLoaded A"), 1);
}

TEST_F(LevelFlowTest, NoLevelsIsAContentErrorAtCreation) {
    // The constructor is outside the try block because it only requests the scene; the error is
    // thrown while Frame creates the level system.
    LevelWorld world(std::vector<std::string>{});
    try {
        world.Frame();
        ADD_FAILURE() << "a level system without levels was accepted";
    } catch (const Engine::ContentError& e) {
        EXPECT_NE(e.Field().find("levels"), std::string::npos) << e.what();
        EXPECT_EQ(e.ObjectPath(), "LevelSystem");
    }
}

TEST_F(LevelFlowTest, SceneNamesAreFileNamesWithoutExtension) {
    struct Case {
        const char* path;
        const char* name;
    };
    // Only the last extension is cut and dots in directories do not count, so
    // "scenes/my.levels/Stock.Chart.json" gives "Stock.Chart". A name without an extension and an
    // empty path come back unchanged.
    for (const Case& c : std::vector<Case>{{"scenes/levels/Alpha.json", "Alpha"},
                                           {"Alpha.json", "Alpha"},
                                           {"Alpha", "Alpha"},
                                           {"scenes/my.levels/Stock.Chart.json", "Stock.Chart"},
                                           {"", ""}})
        EXPECT_EQ(LevelSystem::GetNameOfScene(SceneReference(c.path)), c.name) << c.path;
    SceneReference ref("scenes/Core.json");
    // Used as a string, the reference still gives the full path; only GetNameOfScene shortens it.
    const std::string& asPath = ref;
    EXPECT_EQ(asPath, "scenes/Core.json");
}

TEST_F(LevelFlowTest, ReloadActsOnlyOnceUntilTheCoreSceneIsBack) {
    LevelWorld world;
    world.PlayToLevel();
    LevelSystem::Instance().Reload();
    LevelSystem::Instance().Reload();  // a two-finger tap on Continue
    world.Frame();
    // A second reload left waiting would run in this frame and raise the count of menu.Awake to 3.
    world.Frame();
    EXPECT_EQ(world.SceneNames(), (std::vector<std::string>{"Core", "Menu"}));
    EXPECT_EQ(std::count(world.journal.begin(), world.journal.end(), "menu.Awake"), 2);
    // The fresh core scene may reload again.
    LevelSystem::Instance().Reload();
    world.Frame();
    EXPECT_EQ(std::count(world.journal.begin(), world.journal.end(), "menu.Awake"), 3);
}

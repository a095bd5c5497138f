/*
 * Follows one failed save from the save system to the notice on screen, and then a save that works
 * again, using real files in a temporary folder. The fixture points the persistent data path at
 * that folder, switches the development flag off and collects the log lines. The test blocks the
 * save file's path with a folder, saves, steps through the notice's display time in fixed frames,
 * then clears the path and saves once more.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/Build.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/io/Files.h"
#include "engine/ui/Text.h"
#include "game/core/EventBus.h"
#include "game/progression/SaveGameSystem.h"
#include "game/progression/screens/SaveNoticeView.h"

namespace {

class SaveNotice : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // pattern holds the real folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "oh-notice-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        Engine::Files::SetPersistentDataPath(root_);
        wasDevelopment_ = Engine::Build::IsDevelopment();
        Engine::Build::SetDevelopment(false);
        // The sink captures this fixture, so TearDown has to put the previous one back before the
        // fixture is gone.
        previousSink_ = Engine::Log::SetSink([this](std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override {
        Engine::Log::SetSink(previousSink_);
        Engine::Build::SetDevelopment(wasDevelopment_);
        Engine::Files::SetPersistentDataPath("");
        // With an error code argument, remove_all reports a filesystem error there instead of
        // throwing, so a failed cleanup does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::vector<std::string> log;

  private:
    std::string root_;
    bool wasDevelopment_ = false;
    Engine::Log::Sink previousSink_;
};

}  // namespace

TEST_F(SaveNotice, AFailedSaveShowsTheReasonForAWhileAndTheGameGoesOn) {
    Engine::Runtime runtime;
    Engine::Scene& scene = runtime.CreateScene("Core");
    Engine::GameObject::Create("EventBus", &scene)->AddComponent<EventBus>();
    Engine::GameObject::Create("SaveGameSystem", &scene)->AddComponent<SaveGameSystem>();
    Engine::GameObject* panel = Engine::GameObject::Create("Notice", &scene);
    auto* label = panel->AddComponent<Engine::UI::Text>();
    auto* notice = panel->AddComponent<SaveNoticeView>();
    notice->text = label;
    notice->prefix = "Progress could not be saved: ";
    notice->showSeconds = 2;
    runtime.Tick(1.0f / 60);
    // The notice has hidden its own object by the end of the first frame, yet it must still react
    // to a failed save while inactive.
    EXPECT_FALSE(panel->activeSelf());

    // A folder where the save file goes: no write can replace it.
    Engine::Files::CreateDirectory(SaveGameSystem::BinFilePath());
    SaveGameSystem::Data().currentStage = 4;
    SaveGameSystem::Save();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(label->text, "Progress could not be saved: a folder is in the way");
    // The failed change is not dropped: it stays pending until a later save succeeds.
    EXPECT_TRUE(SaveGameSystem::Instance().SavePending());

    Engine::Time::SetTimeScale(0);  // a paused level does not keep the notice up
    // 60 frames make 1 s, short of the 2 s in showSeconds. The 70 after them bring the total to
    // 130/60, about 2.17 s, which is past it.
    for (int i = 0; i < 60; ++i) runtime.Tick(1.0f / 60);
    EXPECT_TRUE(panel->activeSelf());
    for (int i = 0; i < 70; ++i) runtime.Tick(1.0f / 60);
    EXPECT_FALSE(panel->activeSelf());
    // The time scale is set through a static call and not on this runtime, so it goes back to 1
    // here.
    Engine::Time::SetTimeScale(1);

    // The next change saves, and the notice stays away.
    Engine::Files::Delete(SaveGameSystem::BinFilePath());
    SaveGameSystem::Data().currentStage = 5;
    SaveGameSystem::Save();
    EXPECT_FALSE(SaveGameSystem::Instance().SavePending());
    EXPECT_FALSE(panel->activeSelf());
    // One line for the failure and one for the recovery. The 130 frames in between, with the save
    // still pending, must not add any.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("a folder is in the way"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("saved again"), std::string::npos) << log[1];
}

/*
 * Checks how the save system loads, announces, writes and resets its record, using real files in
 * the fixture's temporary directory. A test builds a SaveWorld and ticks it once, which makes the
 * system load and send the record to the listener. It then changes SaveGameSystem::Data(), calls
 * Save, Load or Reset, and inspects the directory or reads the file back through Persistent. The
 * build kind picks the JSON or the binary file, so it is set before the call that depends on it,
 * and files meant to be found at start are written before the world ticks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/io/Files.h"
#include "game/core/BusSubscriber.h"
#include "game/core/EventBus.h"
#include "game/progression/Persistent.h"
#include "game/progression/SaveGameLoaded.h"
#include "game/progression/SaveGameSystem.h"
#include "tests/game/progression/ProgressionFixture.h"

namespace Files = Engine::Files;

namespace {

// The other fields keep their defaults, so comparing whole records also shows that nothing but the
// stage changed.
SaveFileData WithStage(int stage) {
    SaveFileData d;
    d.currentStage = stage;
    return d;
}

}  // namespace

using SaveGameSystemTest = ProgressionTest;

TEST_F(SaveGameSystemTest, FirstStartAnnouncesTheFreshRecordInUseAndWritesNothing) {
    // Each pass builds and destroys its own world. The directory check in the second pass
    // therefore also covers the teardown of the first world.
    for (bool development : {false, true}) {
        Engine::Build::SetDevelopment(development);
        SaveWorld world;
        world.system->data.currentStage = 99;  // the authored record is replaced by the file's (none)
        world.runtime.Tick(1.0f / 60);
        ASSERT_EQ(world.received.size(), 1u);
        EXPECT_EQ(world.received[0].record, &SaveGameSystem::Data());  // shared, not a copy
        EXPECT_EQ(world.received[0].copy, SaveFileData{});
        world.runtime.Tick(1.0f / 60);
        EXPECT_EQ(world.received.size(), 1u);  // once per core-scene lifetime
        // Path("") is the data directory itself, so even the Persistent subdirectory must not have
        // been created.
        EXPECT_TRUE(Entries(Path("")).empty());
    }
}

// Stage 5 goes to the JSON file and stage 9 to the binary one. Switching the build kind and
// loading again must give back 5 and then 9, which shows that neither save touched the other file.
TEST_F(SaveGameSystemTest, BuildKindsKeepSeparateFiles) {
    SaveWorld world;
    world.runtime.Tick(1.0f / 60);

    Engine::Build::SetDevelopment(true);
    SaveGameSystem::Data().currentStage = 5;
    SaveGameSystem::Save();
    EXPECT_EQ(Entries(SaveDir()), (std::vector<std::string>{"data.json", "data.json.digest"}));
    EXPECT_EQ(SaveGameSystem::JsonFilePath(), SaveDir() + "/data.json");

    Engine::Build::SetDevelopment(false);
    SaveGameSystem::Load();
    EXPECT_EQ(SaveGameSystem::Data(), SaveFileData{});  // the release file does not exist yet
    SaveGameSystem::Data().currentStage = 9;
    SaveGameSystem::Save();
    EXPECT_EQ(Entries(SaveDir()),
              (std::vector<std::string>{"data.bin", "data.bin.digest", "data.json", "data.json.digest"}));
    EXPECT_EQ(SaveGameSystem::BinFilePath(), SaveDir() + "/data.bin");

    Engine::Build::SetDevelopment(true);
    SaveGameSystem::Load();
    EXPECT_EQ(SaveGameSystem::Data().currentStage, 5);
    Engine::Build::SetDevelopment(false);
    SaveGameSystem::Load();
    EXPECT_EQ(SaveGameSystem::Data().currentStage, 9);
}

TEST_F(SaveGameSystemTest, ResetDeletesBothFilesWithBackupsAndCreatesNone) {
    SaveWorld world;
    world.runtime.Tick(1.0f / 60);
    // A reset with no files on disk must work too, and must not create the save directory.
    SaveGameSystem::Reset();
    EXPECT_TRUE(Entries(Path("")).empty());
    EXPECT_EQ(SaveGameSystem::Data(), SaveFileData{});

    for (bool development : {true, false}) {
        Engine::Build::SetDevelopment(development);
        SaveGameSystem::Data().currentStage = 3;
        SaveGameSystem::Save();
        // The first save has no earlier file to keep. Two kinds with a file, a backup and a digest
        // each make the 6 entries counted below.
        SaveGameSystem::Save();  // the second write leaves a backup too
    }
    EXPECT_EQ(Entries(SaveDir()).size(), 6u);  // each file with its backup and its digest
    // The build kind is release at this point, yet the development files must go as well.
    SaveGameSystem::Reset();
    EXPECT_TRUE(Entries(SaveDir()).empty());
    EXPECT_EQ(SaveGameSystem::Data(), SaveFileData{});
    EXPECT_EQ(world.received.size(), 1u);  // a reset announces nothing
}

TEST_F(SaveGameSystemTest, NegativeStageLoadsAsZeroWithALogLine) {
    Engine::Build::SetDevelopment(true);
    Files::CreateDirectory(SaveDir());
    // Written by hand without a digest file, and still accepted. Only the stage is corrected, from
    // -4 to 0, while the currencies keep their 7.
    Files::WriteAllText(SaveDir() + "/data.json", R"({"currentStage":-4,"currencies":[7]})");
    SaveWorld world;
    world.runtime.Tick(1.0f / 60);
    ASSERT_EQ(world.received.size(), 1u);
    EXPECT_EQ(world.received[0].copy.currentStage, 0);
    EXPECT_EQ(world.received[0].copy.currencies, std::vector<std::int32_t>{7});
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("-4"), std::string::npos) << logLines[0];
}

TEST_F(SaveGameSystemTest, DamagedFileAtStartStillAnnouncesTheLastGoodSave) {
    Engine::Build::SetDevelopment(false);  // the binary file, whatever this build's default
    // The second write turns stage 6 into the backup of stage 7. Once the main file is cut in
    // half, 6 is the newest record that can still be read.
    Persistent::SaveBin(WithStage(6), SaveGameSystem::BinFilePath());
    Persistent::SaveBin(WithStage(7), SaveGameSystem::BinFilePath());
    std::vector<std::uint8_t> bytes = Files::ReadAllBytes(SaveGameSystem::BinFilePath());
    bytes.resize(bytes.size() / 2);  // torn
    Files::WriteAllBytes(SaveGameSystem::BinFilePath(), bytes);

    SaveWorld world;
    world.runtime.Tick(1.0f / 60);
    ASSERT_EQ(world.received.size(), 1u);
    EXPECT_EQ(world.received[0].copy.currentStage, 6);
    EXPECT_EQ(logLines.size(), 1u);
    // The next save writes a good file again and keeps the backup.
    SaveGameSystem::Save();
    EXPECT_EQ(Persistent::LoadFile(SaveGameSystem::BinFilePath()), WithStage(6));
}

TEST_F(SaveGameSystemTest, StageOverrideHoldsUntilTheGamesOwnSave) {
    Engine::Build::SetDevelopment(false);
    Persistent::SaveBin(WithStage(2), SaveGameSystem::BinFilePath());
    // Set before the world exists, so that the first load already gives 7 in place of the file's
    // 2.
    SaveGameSystem::OverrideStage(7);
    SaveWorld world;
    world.runtime.Tick(1.0f / 60);
    EXPECT_EQ(world.received.at(0).copy.currentStage, 7);
    SaveGameSystem::Load();
    EXPECT_EQ(SaveGameSystem::Data().currentStage, 7);
    EXPECT_EQ(Persistent::LoadFile(SaveGameSystem::BinFilePath()), WithStage(2));  // not written by itself

    // Saving writes the overridden 7 to the file and ends the override, so the 3 written next is
    // what Load returns.
    SaveGameSystem::Save();
    EXPECT_EQ(Persistent::LoadFile(SaveGameSystem::BinFilePath()), WithStage(7));
    Persistent::SaveBin(WithStage(3), SaveGameSystem::BinFilePath());
    SaveGameSystem::Load();
    EXPECT_EQ(SaveGameSystem::Data().currentStage, 3);  // the file rules again
}

// The save file attacked from outside: damaged, emptied, edited, replaced by directories, and
// written on a disk that refuses. Whatever happens, the progress the player earned stays.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Files.h"
#include "engine/io/Nrbf.h"
#include "game/progression/Persistent.h"
#include "game/progression/SaveGameSystem.h"
#include "tests/game/progression/ProgressionFixture.h"

namespace Files = Engine::Files;
namespace fs = std::filesystem;

namespace {

SaveFileData Record(int stage) {
    SaveFileData d;
    d.currentStage = stage;
    d.currencies = {40 + stage, 7};
    d.unlockedItems = {true, stage % 2 == 0};
    d.equippedItems = {1};
    d.cosmeticsOnboardingShown = true;
    return d;
}

// One whole start of the game: the core scene boots, announces the record, and is torn down (the
// player quits) before anything else is saved.
SaveFileData StartAndQuit() {
    SaveWorld world;
    world.runtime.Tick(1.0f / 60);
    return world.received.empty() ? SaveFileData{} : world.received.front().copy;
}

std::vector<std::string> StartingWith(const std::vector<std::string>& names, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& n : names)
        if (n.rfind(prefix, 0) == 0) out.push_back(n);
    return out;
}

class SaveRecoveryTest : public ProgressionTest {
  protected:
    // Saves as the game does, for the build kind of `binary`: the second save leaves the first as
    // backup.
    void SaveAsGame(bool binary, const SaveFileData& record) {
        Engine::Build::SetDevelopment(!binary);
        SaveWorld world;
        world.runtime.Tick(1.0f / 60);
        SaveGameSystem::Data() = record;
        SaveGameSystem::Save();
    }
    std::string Main(bool binary) const { return SaveDir() + (binary ? "/data.bin" : "/data.json"); }
    std::string Name(bool binary) const { return binary ? "data.bin" : "data.json"; }
    std::optional<SaveFileData> Backup(bool binary) const {
        std::string path = Persistent::BackupPath(Main(binary));
        return binary ? Persistent::LoadBinFile(path) : Persistent::LoadJsonFile(path);
    }
};

}  // namespace

TEST_F(SaveRecoveryTest, RecoveredSaveIsWrittenBackSoQuittingAtOnceLosesNothing) {
    for (bool binary : {true, false}) {
        SaveAsGame(binary, Record(6));
        SaveAsGame(binary, Record(7));
        std::vector<std::uint8_t> bytes = Files::ReadAllBytes(Main(binary));
        bytes.resize(bytes.size() / 2);  // torn
        Files::WriteAllBytes(Main(binary), bytes);

        EXPECT_EQ(StartAndQuit(), Record(6)) << Name(binary);
        EXPECT_EQ(Persistent::LoadFile(Main(binary)), Record(6)) << "written back at once";
        // The next start, and the one after a save, still find the player's progress.
        EXPECT_EQ(StartAndQuit(), Record(6)) << Name(binary);
        SaveAsGame(binary, Record(8));
        EXPECT_EQ(StartAndQuit(), Record(8));
        EXPECT_EQ(Backup(binary), Record(6));
        // The torn file is kept aside.
        EXPECT_EQ(StartingWith(Entries(SaveDir()), Name(binary) + ".corrupt-").size(), 1u);
        std::filesystem::remove_all(SaveDir());
    }
}

TEST_F(SaveRecoveryTest, MainFileWithoutARecordFallsBackToTheBackup) {
    std::vector<std::uint8_t> intRoot = {0x00, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0,  0, 0, 0, 0,   0, 0,
                                         0x0F, 1, 0, 0, 0, 1,    0,    0,    0,    8, 42, 0, 0, 0, 0x0B};
    struct Case {
        const char* name;
        bool binary;
        std::vector<std::uint8_t> bytes;
    };
    auto text = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    std::vector<Case> cases = {
        {"empty binary file", true, {}},
        {"empty JSON file", false, {}},
        {"JSON null", false, text("null")},
        {"JSON null in the stream", true, Engine::Nrbf::WriteStringRoot("null")},
        {"stream root not a string", true, intRoot},
        {"lost every member", false, text("{}")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveAsGame(c.binary, Record(4));
        SaveAsGame(c.binary, Record(5));
        Files::WriteAllBytes(Main(c.binary), c.bytes);
        logLines.clear();

        EXPECT_EQ(StartAndQuit(), Record(4));
        EXPECT_EQ(Persistent::LoadFile(Main(c.binary)), Record(4));
        EXPECT_FALSE(logLines.empty());
        // The next save keeps the recovered record as its backup, not a fresh one.
        SaveAsGame(c.binary, Record(9));
        EXPECT_EQ(Backup(c.binary), Record(4));
        std::filesystem::remove_all(SaveDir());
    }
}

TEST_F(SaveRecoveryTest, OnlyATrueFirstStartIsFresh) {
    EXPECT_EQ(StartAndQuit(), SaveFileData{});
    EXPECT_TRUE(Entries(Path("")).empty());
    EXPECT_TRUE(logLines.empty());

    // The main file gone (deleted, or a crash between two steps), the backup intact.
    SaveAsGame(true, Record(2));
    SaveAsGame(true, Record(3));
    Files::Delete(Main(true));
    EXPECT_EQ(StartAndQuit(), Record(2));
    EXPECT_EQ(Persistent::LoadFile(Main(true)), Record(2));
}

TEST_F(SaveRecoveryTest, AWrongMemberLoadsAsItsDefaultAndTheOthersKeepTheirValues) {
    const std::string rest =
        R"("unlockedItems":[true,false],"equippedItems":[1],"cosmeticsOnboardingShown":true)";
    struct Case {
        std::string member;
        std::string json;
    };
    std::vector<Case> cases = {
        {"currencies", R"({"currentStage":6,"currencies":null,)" + rest + "}"},
        {"currentStage", R"({"currentStage":2147483648,"currencies":[46,7],)" + rest + "}"},
        {"currentStage", R"({"currentStage":3.0,"currencies":[46,7],)" + rest + "}"},
        {"currentStage", R"({"currentStage":"4","currencies":[46,7],)" + rest + "}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Engine::Build::SetDevelopment(true);
        Files::CreateDirectory(SaveDir());
        Files::WriteAllText(Main(false), c.json);
        logLines.clear();

        SaveFileData expected = Record(6);
        expected.unlockedItems = {true, false};
        if (c.member == "currencies") expected.currencies.clear();
        if (c.member == "currentStage") expected.currentStage = 0;
        EXPECT_EQ(StartAndQuit(), expected);
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find(c.member), std::string::npos) << logLines[0];
        // The original is kept aside, byte for byte.
        std::vector<std::string> aside = StartingWith(Entries(SaveDir()), "data.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(Files::ReadAllText(SaveDir() + "/" + aside[0]), c.json);
        std::filesystem::remove_all(SaveDir());
    }
}

TEST_F(SaveRecoveryTest, EverySingleBitFlipLoadsTheRecordOrTheBackupAndNeverSilentlyAnother) {
    SaveAsGame(true, Record(2));
    SaveAsGame(true, Record(3));
    const std::string main = Main(true);
    const std::string digest = Persistent::DigestPath(main);
    const std::vector<std::uint8_t> good = Files::ReadAllBytes(main);
    const std::vector<std::uint8_t> backup = Files::ReadAllBytes(Persistent::BackupPath(main));
    const std::string digestText = Files::ReadAllText(digest);
    const auto stamp = fs::last_write_time(main);
    int changed = 0;
    for (std::size_t bit = 0; bit < good.size() * 8; ++bit) {
        std::vector<std::uint8_t> bytes = good;
        bytes[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        // Damage on the medium does not go through a write: the same file keeps its time stamp.
        Files::WriteAllBytes(main, bytes);
        fs::last_write_time(main, stamp);
        logLines.clear();

        SaveFileData loaded = StartAndQuit();
        ASSERT_TRUE(loaded == Record(3) || loaded == Record(2))
            << "bit " << bit << ": stage " << loaded.currentStage;
        if (loaded != Record(3)) {
            ++changed;
            EXPECT_FALSE(logLines.empty()) << "bit " << bit << " changed the record silently";
        }

        // Back to the files the game wrote, the very same main file (its inode is in the digest).
        std::vector<std::string> aside = StartingWith(Entries(SaveDir()), "data.bin.corrupt-");
        if (!aside.empty()) {
            ASSERT_EQ(aside.size(), 1u);
            Files::Move(SaveDir() + "/" + aside[0], main);
        }
        Files::WriteAllBytes(main, good);
        fs::last_write_time(main, stamp);
        Files::WriteAllText(digest, digestText);
        Files::WriteAllBytes(Persistent::BackupPath(main), backup);
    }
    EXPECT_GT(changed, 0);
}

TEST_F(SaveRecoveryTest, DirectoryInPlaceOfTheSaveFileDoesNotStopTheGame) {
    Engine::Build::SetDevelopment(false);
    Files::CreateDirectory(Main(true));
    EXPECT_EQ(StartAndQuit(), SaveFileData{});
    SaveAsGame(true, Record(1));
    EXPECT_EQ(Persistent::LoadFile(Main(true)), Record(1));
}

TEST_F(SaveRecoveryTest, BrokenBackupNeverBlocksTheMainFile) {
    SaveAsGame(true, Record(1));
    Files::CreateDirectory(Persistent::BackupPath(Main(true)));  // nothing can be written there
    logLines.clear();
    EXPECT_NO_THROW(SaveAsGame(true, Record(2)));
    EXPECT_EQ(Persistent::LoadFile(Main(true)), Record(2));
    EXPECT_FALSE(logLines.empty());
    std::size_t lines = logLines.size();
    EXPECT_NO_THROW(SaveAsGame(true, Record(3)));
    EXPECT_EQ(Persistent::LoadFile(Main(true)), Record(3));
    EXPECT_EQ(logLines.size(), lines) << "the same backup problem is logged once";
}

TEST_F(SaveRecoveryTest, FailedSaveKeepsTheRecordAndRetriesAtTheNextChangeAndAtExit) {
    Engine::Build::SetDevelopment(false);
    SaveAsGame(true, Record(1));
    const std::string main = Main(true);
    {
        SaveWorld world;
        world.runtime.Tick(1.0f / 60);
        // Something that cannot be replaced by a file takes the save's place.
        Files::Delete(main);
        Files::CreateDirectory(main);
        logLines.clear();
        SaveGameSystem::Data().currentStage = 2;
        EXPECT_NO_THROW(SaveGameSystem::Save());
        EXPECT_EQ(SaveGameSystem::Data().currentStage, 2);
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find(main), std::string::npos) << logLines[0];
        SaveGameSystem::Data().currentStage = 3;
        EXPECT_NO_THROW(SaveGameSystem::Save());
        EXPECT_EQ(logLines.size(), 1u) << "logged once";
        Files::Delete(main);
        // Quitting now retries.
    }
    EXPECT_EQ(Persistent::LoadFile(main)->currentStage, 3);
}

TEST_F(SaveRecoveryTest, TemporaryFilesOfKilledSavesAreRemovedAtTheNextStart) {
    SaveAsGame(true, Record(1));
    // A process id that cannot be running: the writer was killed long ago.
    const std::string stale = SaveDir() + "/.data.bin.tmp-2147483646-0";
    Files::WriteAllText(stale, "half a save");
    const std::string foreign = SaveDir() + "/.notes.txt.tmp-2147483646-0";
    Files::WriteAllText(foreign, "not ours");
    EXPECT_EQ(StartAndQuit(), Record(1));
    EXPECT_FALSE(Files::Exists(stale));
    EXPECT_TRUE(Files::Exists(foreign));
}

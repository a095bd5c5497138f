/*
 * Fixes the exact form of the save data and how Persistent behaves with files: the JSON text, the
 * binary stream around it, the choice of format by extension, the backup kept on each write and
 * the recovery from damage. Text and bytes are compared literally, so a changed member order or an
 * added space makes these tests fail. The file tests work in the fixture's directory through Path
 * and Entries, and the recovery tests also count the lines collected in logLines.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/io/Files.h"
#include "engine/io/Nrbf.h"
#include "game/progression/Persistent.h"
#include "tests/game/progression/ProgressionFixture.h"

namespace Files = Engine::Files;

namespace {

// The text of a default record, without spaces and in declared order. At 105 characters it is
// below 128, so its length fits the one-byte prefix used in the stream test.
const std::string kFreshJson =
    R"({"currentStage":0,"currencies":[],"unlockedItems":[],"equippedItems":[],"cosmeticsOnboardingShown":false})";

// Each member differs from its default and one currency is negative, so a member lost on the way
// to disk and back makes the comparison fail.
SaveFileData SampleRecord() {
    SaveFileData d;
    d.currentStage = 12;
    d.currencies = {250, -3};
    d.unlockedItems = {true, false, true};
    d.equippedItems = {2};
    d.cosmeticsOnboardingShown = true;
    return d;
}

// The stream the format prescribes for one string root, spelled out byte by byte.
std::vector<std::uint8_t> ExpectedStream(const std::string& text,
                                         const std::vector<std::uint8_t>& lengthPrefix) {
    // A fixed head comes first, then the length prefix, the text and one closing byte. The caller
    // supplies the prefix, so the expected length encoding is spelled out in the test instead of
    // being computed the way the writer does it.
    std::vector<std::uint8_t> b = {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x01, 0x00, 0x00, 0x00};
    // Byte by byte: GCC 12 misreads range inserts into a vector built from a list (-Warray-bounds).
    for (std::uint8_t byte : lengthPrefix) b.push_back(byte);
    for (char ch : text) b.push_back(static_cast<std::uint8_t>(ch));
    b.push_back(0x0B);
    return b;
}

}  // namespace

using PersistentTest = ProgressionTest;

TEST_F(PersistentTest, FreshRecordIsWrittenExactly) {
    EXPECT_EQ(Persistent::DataToJson(SaveFileData{}), kFreshJson);
}

TEST_F(PersistentTest, FullRecordKeepsDeclaredOrderAndReadsBack) {
    SaveFileData d = SampleRecord();
    std::string json = Persistent::DataToJson(d);
    EXPECT_EQ(
        json,
        R"({"currentStage":12,"currencies":[250,-3],"unlockedItems":[true,false,true],"equippedItems":[2],)"
        R"("cosmeticsOnboardingShown":true})");
    // JsonToData returns an optional, so this fails both for a different record and for none at
    // all.
    EXPECT_EQ(Persistent::JsonToData(json), d);
}

TEST_F(PersistentTest, ReadsMembersByNameIgnoringUnknownAndDefaultingMissing) {
    struct Case {
        const char* name;
        std::string json;
        SaveFileData expected;
    };
    // The expected records set one member and leave the rest at their defaults, which is what
    // members absent from the text must become.
    SaveFileData stageOnly;
    stageOnly.currentStage = 4;
    SaveFileData flagOnly;
    flagOnly.cosmeticsOnboardingShown = true;
    SaveFileData sample = SampleRecord();
    std::vector<Case> cases = {
        {"empty object", "{}", SaveFileData{}},
        {"flag missing", R"({"currentStage":4,"currencies":[],"unlockedItems":[],"equippedItems":[]})",
         stageOnly},
        {"only the flag", R"({"cosmeticsOnboardingShown":true})", flagOnly},
        {"reordered",
         R"({"cosmeticsOnboardingShown":true,"equippedItems":[2],"unlockedItems":[true,false,true],)"
         R"("currencies":[250,-3],"currentStage":12})",
         sample},
        {"unknown members", R"({"playerName":"Ann","currentStage":4,"extra":{"a":[1,2]},"future":null})",
         stageOnly},
        {"whitespace and line breaks", "{\n  \"currentStage\" : 4\n}\n", stageOnly},
        {"JSON null is a fresh record", "null", SaveFileData{}},
    };
    for (const Case& c : cases) {
        std::optional<SaveFileData> got = Persistent::JsonToData(c.json);
        // Even "{}" and the JSON word null must give a record; only absent or empty text gives
        // none, as the next test shows.
        ASSERT_TRUE(got.has_value()) << c.name;
        EXPECT_EQ(*got, c.expected) << c.name;
    }
}

// No text means that nothing was saved, which is neither a default record nor an error.
// LoadWithRecovery relies on this difference to stay silent about an empty file.
TEST_F(PersistentTest, AbsentOrEmptyTextGivesNoRecord) {
    EXPECT_FALSE(Persistent::JsonToData(std::nullopt).has_value());
    EXPECT_FALSE(Persistent::JsonToData(std::string()).has_value());
}

TEST_F(PersistentTest, UnreadableTextIsAnErrorNamingSourceAndField) {
    struct Case {
        std::string json;
        std::vector<std::string> mentions;
    };
    // The messages have to name the exact place: in [true,1] the wrong element is the second, so
    // the field reads unlockedItems[1]. 4294967296 is 2 to the power of 32 and does not fit a
    // 32-bit stage.
    std::vector<Case> cases = {
        {R"({"currentStage":"3"})", {"save.json", "currentStage", "expected an integer", "a string"}},
        {R"({"currentStage":1.5})", {"currentStage", "expected an integer"}},
        {R"({"currentStage":4294967296})", {"currentStage", "out of range"}},
        {R"({"unlockedItems":[true,1]})", {"unlockedItems[1]", "expected true or false"}},
        {R"({"currencies":{}})", {"currencies", "expected an array"}},
        {R"({"currentStage":1,)", {"save.json", "not valid JSON"}},
        {"[1,2]", {"save.json", "expected a JSON object", "an array"}},
        {"\"text\"", {"expected a JSON object", "a string"}},
    };
    for (const Case& c : cases) {
        try {
            Persistent::JsonToData(c.json, "save.json");
            // Reached only if nothing was thrown; it records a failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const SaveFileError& e) {
            EXPECT_EQ(e.File(), "save.json");
            for (const std::string& m : c.mentions)
                EXPECT_NE(std::string(e.what()).find(m), std::string::npos) << e.what();
        }
    }
}

TEST_F(PersistentTest, BinaryFileBytesFollowTheStreamFormat) {
    struct Case {
        std::string text;
        std::vector<std::uint8_t> prefix;
    };
    // The text around the filler takes 25 characters, 23 before it and 2 after, so 175 letters
    // make exactly 200.
    std::string longText = "{\"currentStage\":7,\"x\":\"" + std::string(200 - 25, 'a') + "\"}";
    ASSERT_EQ(longText.size(), 200u);
    // The first two lengths, 2 and 105, fit one prefix byte. 200 is 1 * 128 + 72, so it needs two:
    // 72 with the top bit set, 0xC8, and then 1.
    std::vector<Case> cases = {
        {"{}", {0x02}},
        {kFreshJson, {static_cast<std::uint8_t>(kFreshJson.size())}},
        {longText, {0xC8, 0x01}},  // 200 = 0b1'1001000: low seven bits first, continuation bit set
    };
    for (const Case& c : cases) {
        std::string path = Path("stream.bin");
        Persistent::JsonToBinFile(c.text, path);
        EXPECT_EQ(Files::ReadAllBytes(path), ExpectedStream(c.text, c.prefix)) << c.text.size() << " bytes";
        EXPECT_EQ(Persistent::BinFileToJson(path), c.text);
    }
}

TEST_F(PersistentTest, ShorterRewriteLeavesNoTailAndAnOldTailStillReads) {
    std::string path = Path("data.bin");
    SaveFileData big = SampleRecord();
    // Fifty currencies make this record far longer than a fresh one, so a rewrite without
    // truncation would leave bytes behind.
    big.currencies.assign(50, 1000);
    Persistent::SaveBin(big, path);
    Persistent::SaveBin(SaveFileData{}, path);
    // Compares the whole file, so even one leftover byte fails.
    EXPECT_EQ(Files::ReadAllBytes(path), Engine::Nrbf::WriteStringRoot(kFreshJson));

    // A file from a writer that rewrote in place without truncating: the old tail follows MessageEnd.
    std::vector<std::uint8_t> file = Engine::Nrbf::WriteStringRoot(Persistent::DataToJson(big));
    std::vector<std::uint8_t> shorter = Engine::Nrbf::WriteStringRoot(kFreshJson);
    // Lays the short stream over the beginning of the long one, which only works because the long
    // one is larger. The reader must stop at the end of the first stream and ignore the rest.
    std::copy(shorter.begin(), shorter.end(), file.begin());
    Files::WriteAllBytes(path, file);
    EXPECT_EQ(Persistent::LoadBinFile(path), SaveFileData{});
}

// Separates three outcomes: a missing or empty file gives empty text, a stream whose root is not a
// string gives nullopt, and a stream that is cut off throws. The first two both end as "no record"
// in LoadBinFile.
TEST_F(PersistentTest, BinaryFileWithoutStringRecordGivesNothingOrAnError) {
    std::string path = Path("data.bin");
    EXPECT_EQ(Persistent::BinFileToJson(path), "");  // missing
    EXPECT_FALSE(Persistent::LoadBinFile(path).has_value());
    Files::WriteAllBytes(path, std::vector<std::uint8_t>{});
    EXPECT_EQ(Persistent::BinFileToJson(path), "");  // empty
    EXPECT_FALSE(Persistent::LoadBinFile(path).has_value());

    // Root object 1 is an int array, not a string.
    std::vector<std::uint8_t> arrayRoot = {0x00, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1,   0,
                                           0,    0, 0, 0, 0, 0,    0x0F, 1,    0,    0,   0,
                                           1,    0, 0, 0, 8, 42,   0,    0,    0,    0x0B};
    Files::WriteAllBytes(path, arrayRoot);
    EXPECT_EQ(Persistent::BinFileToJson(path), std::nullopt);
    EXPECT_FALSE(Persistent::LoadBinFile(path).has_value());

    std::vector<std::uint8_t> truncated = Engine::Nrbf::WriteStringRoot(kFreshJson);
    // Cuts the closing byte and the last nine characters, so the length prefix promises more text
    // than the file holds.
    truncated.resize(truncated.size() - 10);
    Files::WriteAllBytes(path, truncated);
    EXPECT_THROW(Persistent::LoadBinFile(path), SaveFileError);
}

TEST_F(PersistentTest, LoadFileChoosesByExactExtension) {
    Persistent::SaveJson(SampleRecord(), Path("data.json"));
    Persistent::SaveBin(SampleRecord(), Path("data.bin"));
    // The comparison respects case and looks at the last extension only, so "data.json.bak" is
    // refused although it contains ".json". None of these files was written, so the complaint must
    // be about the name and not about a missing file.
    for (const char* name : {"data.JSON", "data", "data.txt", "data.Bin", "data.json.bak"}) {
        try {
            Persistent::LoadFile(Path(name));
            ADD_FAILURE() << name << " was accepted";
        } catch (const Engine::ArgumentError& e) {
            EXPECT_STREQ(e.what(), "File extension must be .json or .bin.") << name;
            EXPECT_EQ(e.ParamName(), "filePath") << name;
        }
    }
    EXPECT_EQ(Persistent::LoadFile(Path("data.json")), SampleRecord());
    EXPECT_EQ(Persistent::LoadFile(Path("data.bin")), SampleRecord());
}

TEST_F(PersistentTest, JsonFileHoldsExactlyTheLastSaveAndItsDirectoryIsCreated) {
    std::string path = Path("deep/er/data.json");
    SaveFileData d;
    for (int i = 0; i < 5; ++i) {
        // The stages run 100, 70, 40, 10, -20. The last number is longer than the one before it,
        // but the list loses an entry each time, so the text still shrinks.
        d.currentStage = 100 - i * 30;  // shrinking texts must not leave old characters behind
        d.currencies.assign(static_cast<std::size_t>(5 - i), 99999);
        Persistent::SaveJson(d, path);
    }
    EXPECT_EQ(Files::ReadAllText(path), Persistent::DataToJson(d));
    Persistent::RemoveFile(path);
    EXPECT_FALSE(Files::Exists(path));
    Persistent::RemoveFile(path);  // already gone: nothing to do
}

TEST_F(PersistentTest, EachWriteKeepsThePreviousGoodSaveAsBackup) {
    // Runs the same steps for both formats, each in a directory of its own.
    for (bool binary : {false, true}) {
        std::string path = Path(binary ? "b/data.bin" : "j/data.json");
        SaveFileData first, second, third;
        first.currentStage = 1;
        second.currentStage = 2;
        third.currentStage = 3;
        auto save = [&](const SaveFileData& d) {
            binary ? Persistent::SaveBin(d, path) : Persistent::SaveJson(d, path);
        };
        save(first);
        EXPECT_FALSE(Files::Exists(Persistent::BackupPath(path)));  // nothing to keep yet
        save(second);
        // The backup's name ends in ".bak", which LoadFile refuses, so it is read with the reader
        // that fits its format.
        EXPECT_EQ(Persistent::JsonToData(binary ? Persistent::BinFileToJson(Persistent::BackupPath(path))
                                                : Persistent::JsonFileToJson(Persistent::BackupPath(path))),
                  first);

        // A damaged file is not promoted to backup: the good one stays.
        Files::WriteAllText(path, "garbage");
        save(third);
        EXPECT_EQ(Persistent::LoadFile(path), third);
        // The backup still holds stage 1. Stage 2 existed only in the file that was overwritten
        // with garbage, and the third save must not copy that garbage over the last good record.
        EXPECT_EQ(Persistent::JsonToData(binary ? Persistent::BinFileToJson(Persistent::BackupPath(path))
                                                : Persistent::JsonFileToJson(Persistent::BackupPath(path))),
                  first);
    }
}

TEST_F(PersistentTest, UnreadableFileIsMovedAsideAndTheBackupLoaded) {
    for (bool binary : {false, true}) {
        std::string dir = Path(binary ? "bin" : "json");
        std::string path = dir + (binary ? "/data.bin" : "/data.json");
        SaveFileData good = SampleRecord();
        SaveFileData later = good;
        later.currentStage = 13;
        // The first save writes the good record; the second moves it to the backup and puts stage
        // 13 in the main file. When that file is then damaged, recovery can only go back to stage
        // 12.
        binary ? Persistent::SaveBin(good, path) : Persistent::SaveJson(good, path);
        binary ? Persistent::SaveBin(later, path) : Persistent::SaveJson(later, path);
        // The length 3 is given because the bytes contain zeros, at which a plain C string would
        // end. The JSON case parses well but has text where a number belongs, so a wrong type
        // counts as damage too.
        std::string damaged =
            binary ? std::string("\x00\x01\x00", 3) : std::string(R"({"currentStage":"13"})");
        Files::WriteAllText(path, damaged);
        // Drops lines from the saves and from the previous format, so that the count below covers
        // this recovery alone.
        logLines.clear();

        EXPECT_EQ(Persistent::LoadWithRecovery(path).record, good);

        // The backup's record is written back at once; the damaged file is kept aside.
        std::vector<std::string> entries = Entries(dir);
        std::string fileName = binary ? "data.bin" : "data.json";
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_EQ(entries[0], fileName);
        EXPECT_EQ(Persistent::LoadFile(path), good);
        EXPECT_EQ(entries[1], fileName + ".bak");
        // Finding the prefix at position 0 means the name starts with it. The time stamp changes
        // from run to run, so only its length is compared.
        EXPECT_EQ(entries[2].rfind(fileName + ".corrupt-", 0), 0u) << entries[2];
        EXPECT_EQ(entries[2].size(), fileName.size() + std::string(".corrupt-YYYYMMDD-HHMMSS").size());
        EXPECT_EQ(Files::ReadAllText(dir + "/" + entries[2]), damaged);  // nothing lost
        EXPECT_EQ(entries[3], fileName + ".digest");
        ASSERT_EQ(logLines.size(), 1u);
        // The log line has to tell where the damaged file went and that the backup was used.
        EXPECT_NE(logLines[0].find(dir + "/" + entries[2]), std::string::npos) << logLines[0];
        EXPECT_NE(logLines[0].find("backup"), std::string::npos) << logLines[0];
    }
}

TEST_F(PersistentTest, UnreadableFileWithoutUsableBackupStartsFresh) {
    std::string path = Path("data.json");
    Files::WriteAllText(path, "{not json");
    // There is no backup yet, so the result is a default record, with one log line for the file
    // moved aside.
    EXPECT_EQ(Persistent::LoadWithRecovery(path).record, SaveFileData{});
    EXPECT_EQ(logLines.size(), 1u);

    // Both damaged: both are kept aside, and the game still starts.
    logLines.clear();
    Files::WriteAllText(path, "[]");
    // Valid JSON with a number where the list belongs, so the backup is rejected as well.
    Files::WriteAllText(Persistent::BackupPath(path), "{\"currencies\":7}");
    EXPECT_EQ(Persistent::LoadWithRecovery(path).record, SaveFileData{});
    EXPECT_EQ(logLines.size(), 2u);
    // With no good record to write back, neither name exists afterwards.
    EXPECT_FALSE(Files::Exists(path));
    EXPECT_FALSE(Files::Exists(Persistent::BackupPath(path)));
    // One file from the first recovery and two from the second. The count only holds if moving a
    // file aside never replaces an earlier one, even when both moves fall within the same second.
    EXPECT_EQ(Entries(Path("")).size(), 3u);  // three moved-aside files, the first one's too
}

TEST_F(PersistentTest, MissingOrEmptyFileIsAFreshRecordSilently) {
    EXPECT_EQ(Persistent::LoadWithRecovery(Path("data.bin")).record, SaveFileData{});
    Files::WriteAllText(Path("data.json"), "");
    EXPECT_EQ(Persistent::LoadWithRecovery(Path("data.json")).record, SaveFileData{});
    // An empty file is treated like a missing one: no log line, nothing moved aside, and no new
    // file written for the fresh record.
    EXPECT_TRUE(logLines.empty());
    EXPECT_EQ(Entries(Path("")), std::vector<std::string>{"data.json"});
}

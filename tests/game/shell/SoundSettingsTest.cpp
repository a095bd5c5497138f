// The sound switch's settings file: written beside the save, read back, and a broken file falls
// back to sound on with a log line naming the file and what was expected, leaving the file alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "game/shell/SoundSettings.h"

namespace fs = std::filesystem;

namespace {

struct SettingsFolder : ::testing::Test {
    // The process id keeps test programs running at the same time apart. Tests in one process
    // share the folder, so SetUp and TearDown both delete it.
    fs::path dir = fs::temp_directory_path() / ("oh-sound-settings-" + std::to_string(::getpid()));
    std::vector<std::string> log;
    Engine::Log::Sink previous;
    void SetUp() override {
        fs::remove_all(dir);
        Engine::Files::SetPersistentDataPath(dir.string());
        // The sink writes into this fixture, so TearDown must put the previous one back before the
        // fixture is destroyed.
        previous = Engine::Log::SetSink([this](std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override {
        Engine::Log::SetSink(previous);
        Engine::Files::SetPersistentDataPath("");
        fs::remove_all(dir);
    }
    // Creates the Persistent folder first, since SetUp has removed the whole tree. The first test
    // confirms that this is the path SoundSettings uses.
    void Write(const std::string& text) {
        fs::create_directories(dir / "Persistent");
        Engine::Files::WriteAllText((dir / "Persistent" / "settings.json").string(), text);
    }
};

}  // namespace

TEST_F(SettingsFolder, TheChoiceIsKeptBesideTheSave) {
    // No file exists yet. That counts as nothing chosen and, as the empty log at the end shows, is
    // not reported.
    EXPECT_FALSE(SoundSettings::Load().muted) << "sound is on when nothing was chosen";
    EXPECT_EQ(SoundSettings::Path(), (dir / "Persistent" / "settings.json").string());
    SoundSettings{true}.Save();
    EXPECT_TRUE(SoundSettings::Load().muted);
    SoundSettings{false}.Save();
    EXPECT_FALSE(SoundSettings::Load().muted);
    EXPECT_TRUE(log.empty());
}

TEST_F(SettingsFolder, ABrokenFileMeansSoundOnAndIsReported) {
    struct Case {
        const char* text;
        const char* says;
    };
    // A value of the wrong type, text cut off in the middle, valid JSON that is not an object, and
    // an empty file. Each must give one log line that contains the text in says.
    const Case cases[] = {
        {"{\"muted\": \"yes\"}", "field \"muted\" is \"yes\"; expected true or false"},
        {"{\"muted\": tr", "cannot be read"},
        {"[true]", "expected a JSON object"},
        {"", "cannot be read"},
    };
    for (const Case& c : cases) {
        // Cleared on each round, so the count of one line belongs to this case alone.
        log.clear();
        Write(c.text);
        EXPECT_FALSE(SoundSettings::Load().muted) << c.text;
        ASSERT_EQ(log.size(), 1u) << c.text;
        EXPECT_NE(log[0].find(SoundSettings::Path()), std::string::npos) << log[0];
        EXPECT_NE(log[0].find(c.says), std::string::npos) << log[0];
        EXPECT_EQ(Engine::Files::ReadAllText(SoundSettings::Path()), c.text) << "the file is left as it was";
    }
    // Unknown fields are no error (a later version may add some).
    log.clear();
    Write("{\"muted\": true, \"music\": 0.5}");
    EXPECT_TRUE(SoundSettings::Load().muted);
    EXPECT_TRUE(log.empty());
}

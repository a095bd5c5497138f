/*
 * Checks how analytics settings are resolved and how the on-disk event queue behaves, using real
 * files in a temporary directory. The settings tests go through a helper that turns a map into an
 * environment and a string into a settings file, then inspect the resolved values and the list of
 * problems. The queue tests open a database by path, write inside transactions and read back, in
 * places through a second queue object on the same file. Tests share no state; each works in a
 * directory named after itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/analytics/CollectorSettings.h"
#include "engine/analytics/EventQueue.h"

using namespace Engine::Analytics;
namespace fs = std::filesystem;

namespace {

// Creates an empty directory and removes it on destruction. The path depends only on the process
// and the running test, so two live instances in one test would share a directory, and the first
// one destroyed would delete it for both. Resolve makes its own, so don't call it while holding
// one.
struct TempDir {
    fs::path path =
        fs::temp_directory_path() / ("oh-analytics-unit-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Resolves settings from the three sources. An empty fileText writes no file, which tests the case
// of a missing settings file; to test a file's content, pass some text.
CollectorSettings Resolve(std::map<std::string, std::string> env, const std::string& fileText,
                          std::optional<nlohmann::json> defaults = std::nullopt) {
    TempDir dir;
    std::string file = (dir.path / "settings.json").string();
    // The temporary stream is closed at the end of the statement, so the text is on disk before it
    // is read.
    if (!fileText.empty()) std::ofstream(file) << fileText;
    return CollectorSettings::Resolve(
        [&](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        },
        file, defaults);
}

}  // namespace

// Each field is settled by a different source: the game key by the environment over the file, the
// secret by the file over the defaults, and the URL by the defaults because nothing else sets it.
TEST(CollectorSettings, EnvironmentThenFileThenDevelopmentDefaults) {
    auto s = Resolve(
        {{"OH_ANALYTICS_GAME_KEY", "envkey"}},
        R"({"OH_ANALYTICS_GAME_KEY": "filekey", "OH_ANALYTICS_SECRET_KEY": "filesecret"})",
        nlohmann::json{{"OH_ANALYTICS_URL", "https://sandbox.example"}, {"OH_ANALYTICS_SECRET_KEY", "d"}});
    EXPECT_EQ(s.gameKey, "envkey");
    EXPECT_EQ(s.secretKey, "filesecret");
    EXPECT_EQ(s.url, "https://sandbox.example");
    EXPECT_TRUE(s.HasKeys());
    EXPECT_TRUE(s.problems.empty());
    // Only the keys: the production host.
    auto p = Resolve({{"OH_ANALYTICS_GAME_KEY", "k"}, {"OH_ANALYTICS_SECRET_KEY", "s"}}, "");
    EXPECT_EQ(p.url, kDefaultCollectorUrl);
}

// Each case holds one bad value and must give exactly one problem. A bad value does not stop
// resolution; the field is left out and the rest still resolves.
TEST(CollectorSettings, BadValuesAreReportedByFileAndFieldAndLeftOut) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string file;
        std::string problem;  // a part of the one problem expected
        bool enabled;
    };
    // The two bad switches differ: the text "maybe" turns analytics off, while the number 1 has
    // the wrong type, is left out and leaves analytics on.
    const std::vector<Case> cases = {
        {{}, "{not json", "expected a JSON object of analytics settings", true},
        {{}, R"({"OH_ANALYTICS_GAME_KEY": 5})", "field \"OH_ANALYTICS_GAME_KEY\": expected a string", true},
        {{}, R"({"OH_ANALYTICS_GAMEKEY": "x"})", "unknown field \"OH_ANALYTICS_GAMEKEY\"", true},
        {{{"OH_ANALYTICS_GAME_KEY", "../../etc"}}, "", "expected 1 to 64 letters and digits", true},
        {{{"OH_ANALYTICS_URL", "ftp://host"}}, "", "expected an https:// or http:// URL", true},
        {{{"OH_ANALYTICS_URL", "http://collector.example.com"}},
         "",
         "plain http:// is accepted for loopback",
         true},
        {{}, R"({"OH_ANALYTICS_ENABLED": "maybe"})", "expected true or false; analytics stays off", false},
        {{},
         R"({"OH_ANALYTICS_ENABLED": 1})",
         "field \"OH_ANALYTICS_ENABLED\": expected true or false",
         true},
    };
    for (auto& c : cases) {
        auto s = Resolve(c.env, c.file);
        ASSERT_EQ(s.problems.size(), 1u) << c.file << c.problem;
        EXPECT_NE(s.problems[0].find(c.problem), std::string::npos) << s.problems[0];
        EXPECT_EQ(s.enabled, c.enabled) << c.problem;
        // No case supplies two valid keys, so this holds throughout, and it also shows that a
        // malformed key isn't kept.
        EXPECT_FALSE(s.HasKeys());
    }
    // The path of the file is named in its problems.
    EXPECT_NE(Resolve({}, "[]").problems.at(0).find("settings.json"), std::string::npos);
}

TEST(CollectorSettings, TheSwitchTurnsAnalyticsOffFromEitherPlace) {
    EXPECT_FALSE(Resolve({{"OH_ANALYTICS_ENABLED", "0"}}, "").enabled);
    EXPECT_FALSE(Resolve({}, R"({"OH_ANALYTICS_ENABLED": false})").enabled);
    EXPECT_TRUE(Resolve({}, R"({"OH_ANALYTICS_ENABLED": true})").enabled);
    auto off = Resolve({{"OH_ANALYTICS_ENABLED", "off"}}, "");
    // Names the field first and then the place it was set; here both have the same name.
    EXPECT_EQ(off.disabledBy, "OH_ANALYTICS_ENABLED in the environment variable OH_ANALYTICS_ENABLED");
    // Loopback hosts may use plain HTTP, with or without a port and trailing slash.
    EXPECT_EQ(Resolve({{"OH_ANALYTICS_URL", "http://127.0.0.1:8080/"}}, "").url, "http://127.0.0.1:8080");
    EXPECT_EQ(Resolve({{"OH_ANALYTICS_URL", "http://localhost"}}, "").url, "http://localhost");
}

// Two queue objects on one file play the recording and the sending side, so rows committed by one
// must be visible to the other.
TEST(EventQueue, RowsComeOutOldestFirstAndIdsAreNeverReused) {
    TempDir dir;
    const std::string path = (dir.path / "queue.db").string();
    EventQueue recorder(path, EventQueue::Role::Recorder);
    EventQueue sender(path, EventQueue::Role::Sender);
    std::int64_t last = 0;
    recorder.Transaction([&] {
        for (int i = 0; i < 5; ++i) last = recorder.Insert(100 + i, "{\"n\":" + std::to_string(i) + "}");
    });
    auto rows = sender.Oldest(3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].clientTs, 100);
    EXPECT_EQ(rows[2].body, "{\"n\":2}");
    sender.Remove({rows[0].id, rows[1].id, rows[2].id});
    // The newest row removed, then a new one: it gets a new id.
    sender.Remove({last});
    std::int64_t next = 0;
    recorder.Transaction([&] { next = recorder.Insert(1, "{}"); });
    EXPECT_GT(next, last);
    // Of five rows, three and then the newest were removed, which leaves one, and the insert makes
    // two.
    EXPECT_EQ(sender.Count(), 2u);
}

// Rows 0 to 4 are trimmed to two, so 0, 1 and 2 go and the oldest left is 3. The block closes the
// first queue, so the checks read what was stored on disk.
TEST(EventQueue, TrimDropsTheOldestAndStateIsKept) {
    TempDir dir;
    const std::string path = (dir.path / "queue.db").string();
    {
        EventQueue q(path, EventQueue::Role::Recorder);
        std::size_t dropped = 0;
        q.Transaction([&] {
            for (int i = 0; i < 5; ++i) q.Insert(i, "{}");
            dropped = q.TrimTo(2);
            q.Set("user_id", "u");
        });
        EXPECT_EQ(dropped, 3u);
    }
    EventQueue q(path, EventQueue::Role::Recorder);
    auto rows = q.Oldest(10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].clientTs, 3);
    EXPECT_EQ(q.Get("user_id").value_or(""), "u");
    EXPECT_FALSE(q.Get("missing").has_value());
}

// An exception inside the callback must undo both the inserted row and the stored state, and still
// reach the caller with its type unchanged.
TEST(EventQueue, ARolledBackTransactionLeavesNothing) {
    TempDir dir;
    EventQueue q((dir.path / "queue.db").string(), EventQueue::Role::Recorder);
    EXPECT_THROW(q.Transaction([&] {
        q.Insert(1, "{}");
        q.Set("k", "v");
        throw std::runtime_error("midway");
    }),
                 std::runtime_error);
    EXPECT_EQ(q.Count(), 0u);
    EXPECT_FALSE(q.Get("k").has_value());
}

TEST(EventQueue, AFileThatIsNotADatabaseIsKeptAsideAndANewQueueStarts) {
    TempDir dir;
    const std::string path = (dir.path / "queue.db").string();
    std::ofstream(path) << std::string(8192, 'x');
    std::string aside;
    // The last argument receives the path the unreadable file was moved to; it stays empty if
    // nothing was moved.
    EventQueue q(path, EventQueue::Role::Recorder, &aside);
    ASSERT_FALSE(aside.empty());
    // A result of 0 from rfind with start 0 means that the name begins with this prefix.
    EXPECT_EQ(aside.rfind(path + ".corrupt-", 0), 0u);
    std::ifstream kept(aside);
    std::string content((std::istreambuf_iterator<char>(kept)), {});
    // The old bytes must survive in full, so the file was moved aside and not overwritten.
    EXPECT_EQ(content, std::string(8192, 'x'));
    q.Transaction([&] { q.Insert(1, "{}"); });
    EXPECT_EQ(q.Count(), 1u);
    EXPECT_TRUE(EventQueue::DeleteFiles(path));
}

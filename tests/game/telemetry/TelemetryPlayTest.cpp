// The real game, headless and scripted, against the loopback collector: three plays of the
// whack-a-slacker level (lost, lost, won) in one session give exactly the expected events, and the
// development message log shows each level message with its analytics confirmation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/Modules.h"
#include "app/Script.h"
#include "engine/analytics/Collector.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Build.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/io/Files.h"
#include "engine/reflect/Content.h"
#include "game/progression/SaveGameSystem.h"
#include "game/shell/MainUIPrototype.h"
#include "game/telemetry/GameAnalyticsAdapter.h"
#include "tests/ModuleSetup.h"
#include "tools/test_collector/LoopbackCollector.h"

// The modules this program uses register before the first test.
[[maybe_unused]] static const bool modulesRegistered = RegisterBeforeTests(RegisterGameModules);

namespace fs = std::filesystem;

namespace {

// The index of the whack-a-slacker level in the core scene's level list: the stage that plays it.
int WhackStage() {
    // Reads the index from the scene file, so the test follows the level list when levels are
    // moved. Without a match the result is -1, which the test's ASSERT_GE stops on.
    auto core = Engine::Content::ReadJsonFile(Engine::Content::Resolve("scenes/Core.json"));
    for (auto& object : core["objects"])
        for (auto& component : object.value("components", Engine::Json::array()))
            if (component["type"] == "LevelSystem") {
                auto& levels = component["levels"];
                // The first level whose path contains the name wins. Its position in the list is
                // the number that later appears in Level_<n>.
                for (std::size_t i = 0; i < levels.size(); ++i)
                    if (levels[i]["scenePath"].get<std::string>().find("WhackASlacker") != std::string::npos)
                        return static_cast<int>(i);
            }
    return -1;
}

// Sets environment variables and unsets them again in the destructor, which also runs when a
// failed ASSERT leaves the test early.
struct ScopedEnv {
    std::vector<std::string> names;
    void Set(const std::string& name, const std::string& value) {
        ::setenv(name.c_str(), value.c_str(), 1);
        names.push_back(name);
    }
    ~ScopedEnv() {
        for (auto& n : names) ::unsetenv(n.c_str());
    }
};

}  // namespace

// All three plays run in one Runtime and so share one session. The events are read after that
// Runtime is gone, because session_end is sent on its way out.
TEST(TelemetryPlay, ThreeScriptedLevelsGiveExactlyTheExpectedEvents) {
    const fs::path dataDir = fs::temp_directory_path() / ("oh-telemetry-play-" + std::to_string(::getpid()));
    // Starts from an empty data folder, as the checks for session number 1 and for attempts
    // counted from 1 expect a first run.
    fs::remove_all(dataDir);
    Engine::Files::SetPersistentDataPath(dataDir.string());
    const bool wasDevelopment = Engine::Build::IsDevelopment();
    // The message log is written in development builds, and the second half of the test reads it.
    Engine::Build::SetDevelopment(true);
    // Declared outside the inner scope so that it is still listening when the runtime shuts down
    // and sends its last batch.
    LoopbackCollector service({});
    ScopedEnv env;
    // The variables are in place before the runtime is built, so the collector started in there
    // sends to the loopback service.
    env.Set("OH_ANALYTICS_GAME_KEY", service.GetOptions().gameKey);
    env.Set("OH_ANALYTICS_SECRET_KEY", service.GetOptions().secretKey);
    env.Set("OH_ANALYTICS_URL", service.Url());
    std::vector<std::string> log;
    auto previousSink = Engine::Log::SetSink([&](std::string_view line) { log.emplace_back(line); });

    const int stage = WhackStage();
    ASSERT_GE(stage, 0);
    SaveGameSystem::OverrideStage(stage);
    // Filled in while the collector still exists and compared after it is gone.
    std::string sessionId;
    {
        // Declared before the runtime, so it is destroyed after it.
        Engine::HeadlessBackend backend;
        Engine::Runtime runtime;
        Engine::Content::Install(runtime);
        runtime.LoadScene("scenes/Core.json", Engine::LoadSceneMode::Single);
        for (const char* path :
             {"tests/e2e/whack_idle.script", "tests/e2e/whack_idle.script", "tests/e2e/whack_win.script"}) {
            auto script = ScriptPlayer::Load(path);
            int extraFrames = 60;
            // Allows 7200 frames of 1/60 s, which is 120 simulated seconds, for each script. Once
            // the script has finished, 60 frames run in all, the finishing one included, which
            // gives the game a second to settle. A script that runs out of frames is caught by the
            // ASSERT below.
            for (int frame = 0; frame < 60 * 120 && extraFrames > 0; ++frame) {
                script->BeforeFrame(runtime, backend, 1.0f / 60);
                runtime.Tick(1.0f / 60);
                script->AfterFrame(runtime, backend);
                if (script->Finished()) --extraFrames;
            }
            ASSERT_TRUE(script->Finished()) << path;
            // The game must be back in the main menu, since the next script begins from there.
            ASSERT_NE(Engine::FindFirstObjectByType<MainUIPrototype>(), nullptr) << path;
        }
        sessionId = Engine::Analytics::CurrentCollector()->SessionId();
    }  // a clean exit: session_end and the bounded flush
    // Global state is put back before the checks, so a failed check below cannot leave it changed
    // for the next test. The log is complete by now, because the runtime has ended.
    Engine::Log::SetSink(previousSink);
    Engine::Build::SetDevelopment(wasDevelopment);
    SaveGameSystem::OverrideStage(std::nullopt);
    Engine::Files::SetPersistentDataPath("");
    fs::remove_all(dataDir);

    const std::string level = "Level_" + std::to_string(stage) + "_WhackASlacker";
    auto events = service.Events();
    // Turns each event into one line of category, event id and attempt number, leaving out what it
    // does not carry. For stage 3 the first loss would read "progression
    // Fail:Level_3_WhackASlacker #1".
    std::vector<std::string> names;
    for (auto& e : events)
        names.push_back(
            e["category"].get<std::string>() +
            (e.contains("event_id") ? " " + e["event_id"].get<std::string>() : "") +
            (e.contains("attempt_num") ? " #" + std::to_string(e["attempt_num"].get<int>()) : ""));
    // The whole list is compared, so an extra, missing or misplaced event fails. Starts carry no
    // attempt number, while the results count 1, 2, 3 across both losses and the win.
    EXPECT_EQ(names,
              (std::vector<std::string>{"user", "progression Start:" + level,
                                        "progression Fail:" + level + " #1", "progression Start:" + level,
                                        "progression Fail:" + level + " #2", "progression Start:" + level,
                                        "progression Complete:" + level + " #3", "session_end"}));
    for (auto& e : events) {
        EXPECT_EQ(e["session_id"], sessionId);
        EXPECT_EQ(e["session_num"], 1);
        EXPECT_FALSE(e.contains("score"));
    }
    // The last event is session_end, and its length may be 0 but not negative.
    EXPECT_GT(events.back()["length"].get<int>(), -1);
    EXPECT_TRUE(service.Rejections().empty());

    // The won level in the development log: each level line followed by its confirmation.
    const std::string s = std::to_string(stage);
    // Searches from the back, because the level was loaded three times and the last load is the
    // won play.
    auto loaded = std::find(log.rbegin(), log.rend(), "Finished loading Level_" + s + " (WhackASlacker_0)");
    ASSERT_NE(loaded, log.rend());
    // base() of a reverse iterator points one past the element it stands for, so one is
    // subtracted. A line found at index 10 has its base at 11, and the copy starts at 10, which
    // makes won[0] the loading line.
    std::vector<std::string> won(loaded.base() - 1, log.end());
    std::string printed;
    for (auto& l : won) printed += "  " + l + "\n";
    std::printf("development log of the won level:\n%s", printed.c_str());
    ASSERT_GE(won.size(), 4u);
    EXPECT_EQ(won[1], "ProgressEvent was sent by 1 adapters.");
    auto complete = std::find(won.begin(), won.end(), "Level_" + s + " complete (WhackASlacker_0)");
    ASSERT_NE(complete, won.end());
    // The confirmation is the line after the completion, so that line must exist before it is
    // read.
    ASSERT_NE(complete + 1, won.end());
    EXPECT_EQ(*(complete + 1), "ProgressEvent was sent by 1 adapters.");
    std::printf("one batch as the collector received it (gzip, %zu bytes, Authorization %s), decoded:\n%s\n",
                service.LastRawBody().size(), service.LastAuthorization().c_str(),
                service.LastDecodedBody().c_str());
}

// Calls the adapter directly, without the bus or an AnalyticsSystem, so the result shows its
// translation alone.
TEST(TelemetryPlay, TheAdapterTurnsCustomAndProgressEventsIntoDesignAndProgressionEvents) {
    const fs::path dataDir =
        fs::temp_directory_path() / ("oh-telemetry-adapter-" + std::to_string(::getpid()));
    fs::remove_all(dataDir);
    LoopbackCollector service({});
    {
        Engine::Runtime runtime;
        Engine::Analytics::CollectorOptions options;
        options.dataDirectory = dataDir.string();
        // No delay between batches, so the short test does not wait for one.
        options.sendDelaySeconds = 0;
        const std::string key = service.GetOptions().gameKey, secret = service.GetOptions().secretKey,
                          url = service.Url();
        // Stands in for the process environment, which stays untouched. The pointers returned
        // refer to the strings declared above, not to the local copy n, and an unknown name gives
        // null as getenv does.
        options.environment = [&](const char* name) -> const char* {
            const std::string n = name;
            return n == "OH_ANALYTICS_GAME_KEY"     ? key.c_str()
                   : n == "OH_ANALYTICS_SECRET_KEY" ? secret.c_str()
                   : n == "OH_ANALYTICS_URL"        ? url.c_str()
                                                    : nullptr;
        };
        Engine::Analytics::StartCollector(options);
        auto* adapter = Engine::GameObject::Create("Adapter", &runtime.CreateScene("Core"))
                            ->AddComponent<GameAnalyticsAdapter>();
        adapter->SendCustomEvent(CustomEvent("shop", 3, true));
        adapter->SendCustomEvent(CustomEvent("menu"));
        adapter->SendProgressEvent(ProgressEvent(ProgressStatus::Start, "Level_7_Alpha", 12));
        adapter->SendProgressEvent(ProgressEvent(ProgressStatus::Fail, "Level_7_Alpha"));
    }
    fs::remove_all(dataDir);
    std::vector<std::string> got;
    // The space after the category is added even when there is no event id, which is why "user "
    // and "session_end " are expected with a trailing space.
    for (auto& e : service.Events())
        got.push_back(e["category"].get<std::string>() + " " + e.value("event_id", "") +
                      (e.contains("score") ? " score " + std::to_string(e["score"].get<int>()) : ""));
    // The parameters are joined by colons, so shop, 3 and true become shop:3:True. A score appears
    // just for the Start event, which was given 12; the Fail event was built without one.
    EXPECT_EQ(got, (std::vector<std::string>{"user ", "design shop:3:True", "design menu",
                                             "progression Start:Level_7_Alpha score 12",
                                             "progression Fail:Level_7_Alpha", "session_end "}));
}

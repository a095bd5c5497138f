// The analytics client against the loopback collector: session protocol, answers, retries,
// off states and limits.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "engine/analytics/EventQueue.h"
#include "engine/analytics/Sender.h"
#include "tests/engine/analytics/CollectorFixture.h"

using Engine::Analytics::Collector;
using Engine::Analytics::EventQueue;
using Engine::Analytics::ProgressionStatus;
namespace fs = std::filesystem;
using List = std::vector<std::string>;

// Checks order, shared ids and attempt numbers of one session. The seven events are the automatic
// user event, the five recorded here and the session_end that Close adds.
TEST_F(CollectorFixture, ASessionIsUserFirstThenItsEventsThenSessionEnd) {
    auto c = Start();
    ASSERT_EQ(c->GetState(), Collector::State::Recording);
    c->RecordProgression(ProgressionStatus::Start, "Level_0_Alpha");
    c->RecordProgression(ProgressionStatus::Fail, "Level_0_Alpha");
    c->RecordProgression(ProgressionStatus::Start, "Level_0_Alpha");
    c->RecordProgression(ProgressionStatus::Complete, "Level_0_Alpha", 42);
    c->RecordDesign("shop:3:True");
    c->Close();
    ASSERT_TRUE(WaitForEvents(7));
    EXPECT_EQ(Names(), (List{"user", "progression Start:Level_0_Alpha", "progression Fail:Level_0_Alpha",
                             "progression Start:Level_0_Alpha", "progression Complete:Level_0_Alpha",
                             "design shop:3:True", "session_end"}));
    auto events = service->Events();
    for (auto& e : events) {
        EXPECT_EQ(e["session_id"], c->SessionId());
        EXPECT_EQ(e["session_num"], 1);
        EXPECT_EQ(e["user_id"], c->UserId());
        EXPECT_EQ(e["build"], "test");
    }
    // Index 2 is the Fail, the first attempt, and index 4 is the Complete, the second. Start
    // events carry no attempt number, as index 1 shows.
    EXPECT_EQ(events[2]["attempt_num"], 1);
    EXPECT_EQ(events[4]["attempt_num"], 2);
    EXPECT_EQ(events[4]["score"], 42);
    EXPECT_FALSE(events[1].contains("attempt_num"));
    EXPECT_GE(events[6]["length"].get<int>(), 0);
    EXPECT_TRUE(service->Rejections().empty());
    EXPECT_EQ(service->InitCount(), 1);
}

// Two sessions share one data directory, which is what carries the user id, the session count and
// the failed attempts over. The first sends four events (indexes 0 to 3) and the second six (4 to
// 9), hence the wait for ten.
TEST_F(CollectorFixture, UserIdStaysSessionsAreCountedAndAttemptsSurviveASession) {
    auto first = Start();
    const std::string user = first->UserId();
    first->RecordProgression(ProgressionStatus::Start, "Level_3_Beta");
    first->RecordProgression(ProgressionStatus::Fail, "Level_3_Beta");
    // Destroying the collector ends the session and records its session_end, so the second
    // session's user event lands at index 4.
    first.reset();
    auto second = Start();
    EXPECT_EQ(second->UserId(), user);
    EXPECT_EQ(second->SessionNum(), 2);
    second->RecordProgression(ProgressionStatus::Start, "Level_3_Beta");
    second->RecordProgression(ProgressionStatus::Complete, "Level_3_Beta");
    second->RecordProgression(ProgressionStatus::Start, "Level_3_Beta");
    second->RecordProgression(ProgressionStatus::Fail, "Level_3_Beta");
    second.reset();
    ASSERT_TRUE(WaitForEvents(10));
    auto events = service->Events();
    EXPECT_EQ(events[6]["event_id"], "Complete:Level_3_Beta");
    EXPECT_EQ(events[6]["attempt_num"], 2);  // one failed try in the first session
    EXPECT_EQ(events[8]["attempt_num"], 1);  // counted afresh after the win
    EXPECT_NE(events[0]["session_id"], events[4]["session_id"]);
    EXPECT_EQ(events[4]["session_num"], 2);
}

// Simulates a kill by copying the queue files while the session is still open, then starting a new
// session on the copy. The new session has to close the old one under the old session's id and
// number before its own events.
TEST_F(CollectorFixture, AKilledSessionEndsAtTheNextStartWithItsOwnIds) {
    // Refusing requests keeps the rows in the queue; if they were delivered, the copy would have
    // nothing left to recover.
    service->SetBehaviour({LoopbackCollector::Mode::Refuse});
    fs::path killed = dataDir / "killed";
    std::string killedSession;
    {
        auto c = Start();
        killedSession = c->SessionId();
        c->RecordProgression(ProgressionStatus::Start, "Level_1_Alpha");
        // What a kill leaves behind: the database and its write-ahead log as they are now.
        fs::create_directories(killed / "Analytics");
        // The write-ahead log is needed as well, since committed rows can still be there and not
        // yet in the main database file. The copy must happen before the block ends, because the
        // destructor would record a normal session_end.
        for (const char* f : {"queue.db", "queue.db-wal"})
            fs::copy_file(dataDir / "Analytics" / f, killed / "Analytics" / f);
    }
    service->SetBehaviour({});
    auto o = Options();
    o.dataDirectory = killed.string();
    auto next = Start(o);
    next->Close();
    // Two events left by the killed session, the session_end added for it, and the new session's
    // user and session_end make five.
    ASSERT_TRUE(WaitForEvents(5));
    EXPECT_EQ(Names(),
              (List{"user", "progression Start:Level_1_Alpha", "session_end", "user", "session_end"}));
    auto events = service->Events();
    EXPECT_EQ(events[2]["session_id"], killedSession);
    EXPECT_EQ(events[2]["session_num"], 1);
    EXPECT_EQ(events[3]["session_num"], 2);
    EXPECT_EQ(events[3]["session_id"], next->SessionId());
}

// A whole session runs while requests are refused, and its four rows wait on disk. The next
// session adds two, so six arrive, the older ones first.
TEST_F(CollectorFixture, CollectorDownForAWholeRunThenUpSendsEverythingExactlyOnce) {
    service->SetBehaviour({LoopbackCollector::Mode::Refuse});
    {
        auto c = Start();
        c->RecordProgression(ProgressionStatus::Start, "Level_0_Alpha");
        c->RecordProgression(ProgressionStatus::Complete, "Level_0_Alpha");
    }
    EXPECT_TRUE(service->Events().empty());
    // The notice is logged once for the session, not once per failed try.
    EXPECT_EQ(LinesContaining("events stay queued"), 1);
    service->SetBehaviour({});
    Start()->Close();
    ASSERT_TRUE(WaitForEvents(6));
    EXPECT_EQ(Names(), (List{"user", "progression Start:Level_0_Alpha", "progression Complete:Level_0_Alpha",
                             "session_end", "user", "session_end"}));
    // Opens the queue file separately to show that delivered rows were also removed; rows left
    // behind would be sent again by a later session.
    EXPECT_EQ(EventQueue(Collector::QueuePathIn(dataDir.string()), EventQueue::Role::Sender).Count(), 0u);
}

// Runs one session per status and expects the same two events, in order and without duplicates,
// after the failures stop.
TEST_F(CollectorFixture, FailedAnswersKeepTheRowsAndRetryUntilTaken) {
    for (int status : {500, 503, 401}) {
        service = std::make_unique<LoopbackCollector>(LoopbackCollector::Options{});
        // Each new service has its own URL, so the environment must follow it before Start().
        env["OH_ANALYTICS_URL"] = service->Url();
        service->SetBehaviour({LoopbackCollector::Mode::Status, status, 0, 3});
        auto c = Start();
        c->RecordDesign("retry:" + std::to_string(status));
        ASSERT_TRUE(WaitForEvents(2)) << status;
        EXPECT_EQ(Names(), (List{"user", "design retry:" + std::to_string(status)})) << status;
        // Without failures, one init and one batch would be enough for two events, so five or more
        // requests show that the client really retried.
        EXPECT_GE(service->RequestCount(), 5) << status;
        c.reset();
        // The session has to end first, since it uses these files. Deleting them keeps a leftover
        // session_end from reaching the next round's service and upsetting its Names().
        fs::remove_all(dataDir / "Analytics");
    }
    // The log is not cleared between rounds, so this covers all three sessions: the 401 answer is
    // reported once although it is retried.
    EXPECT_EQ(LinesContaining("(401)"), 1);
}

TEST_F(CollectorFixture, AnInvalidBatchIsDroppedAloneAndItsReasonLoggedOnce) {
    auto c = Start();
    // Waiting for the user event puts the bad event in a batch of its own. In a shared batch the
    // user event would be dropped with it.
    ASSERT_TRUE(WaitForEvents(1));
    c->RecordDesign("bad/id");  // the collector's id rule has no slash
    // The rejection must be in before the next record, or good:id could join the bad batch and be
    // lost too.
    ASSERT_TRUE(WaitFor([&] { return service->Rejections().size() == 1; }));
    c->RecordDesign("good:id");
    ASSERT_TRUE(WaitForEvents(2));
    c->Close();
    ASSERT_TRUE(WaitForEvents(3));
    EXPECT_EQ(Names(), (List{"user", "design good:id", "session_end"}));
    EXPECT_EQ(LinesContaining(
                  "rejected a batch of 1 events as invalid (400): {\"error\":\"event 0: design event_id "
                  "must be 1 to 5 parts joined with ':'\"}; the batch is dropped"),
              1);
    EXPECT_EQ(service->Rejections().size(), 1u);
}

// Builds up a backlog under refusal and then sends it with a small body limit. The first session
// leaves 14 rows (user, 12 designs, session_end) and the second adds two, which gives 16.
TEST_F(CollectorFixture, TooLargeBatchesAreSplitUntilTheyFit) {
    service->SetBehaviour({LoopbackCollector::Mode::Refuse});
    {
        auto c = Start();
        for (int i = 0; i < 12; ++i) c->RecordDesign("split:" + std::to_string(i));
    }
    service->SetBehaviour({});
    service->SetMaxBodyBytes(420);
    Start()->Close();
    ASSERT_TRUE(WaitForEvents(16));
    auto names = Names();
    std::set<std::string> unique(names.begin(), names.end());
    // WaitForEvents accepts more than 16, so the exact size is checked here to rule out rows sent
    // twice by the splitting.
    EXPECT_EQ(names.size(), 16u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "user"), 2);
    EXPECT_EQ(unique.size(), 14u);  // 12 design events, user, session_end
}

// The client cannot tell a lost answer from a lost request, so it sends the batch again and the
// service sees the user event twice. Later batches must arrive once.
TEST_F(CollectorFixture, AnAnswerLostAfterTheCollectorTookTheBatchResendsOnlyThatBatch) {
    service->SetBehaviour({LoopbackCollector::Mode::DropMidAnswer, 0, 0, 1, true});
    auto c = Start();
    // Both copies must be in before the design event is recorded, otherwise that event could
    // travel in the resent batch and spoil the expected order.
    ASSERT_TRUE(WaitForEvents(2)) << testing::PrintToString(Names())
                                  << testing::PrintToString(log);  // the user event, twice
    c->RecordDesign("after:drop");
    c->Close();
    ASSERT_TRUE(WaitForEvents(4));
    EXPECT_EQ(Names(), (List{"user", "user", "design after:drop", "session_end"}));
}

TEST_F(CollectorFixture, EnabledFalseSendsNothingThisSessionAndTheEventsWait) {
    service->SetEnabled(false);
    {
        auto c = Start();
        c->RecordDesign("waits");
        // The session must have asked the service before it ends; otherwise the test could pass
        // without the enabled: false answer being seen.
        ASSERT_TRUE(WaitFor([&] { return service->InitCount() == 1; }));
    }
    EXPECT_TRUE(service->Events().empty());
    EXPECT_EQ(LinesContaining("enabled: false"), 1);
    service->SetEnabled(true);
    Start()->Close();
    // The first session's user, design and session_end waited on disk, and the second session adds
    // its user and session_end.
    ASSERT_TRUE(WaitForEvents(5));
    EXPECT_EQ(Names(), (List{"user", "design waits", "session_end", "user", "session_end"}));
}

// The service's clock runs 100000 s ahead, and the client has to shift its timestamps by that
// much. The tolerance of 5 s covers the time between stamping the event and reading the clock
// here.
TEST_F(CollectorFixture, ClientTimesAreCorrectedByTheServerOffset) {
    LoopbackCollector::Options skewed;
    skewed.serverTimeOffset = 100000;
    service = std::make_unique<LoopbackCollector>(skewed);
    env["OH_ANALYTICS_URL"] = service->Url();
    auto c = Start();
    ASSERT_TRUE(WaitForEvents(1));
    const long long now = std::time(nullptr);
    EXPECT_NEAR(static_cast<double>(service->Events()[0]["client_ts"].get<long long>()), now + 100000.0, 5);
    EXPECT_NEAR(static_cast<double>(c->GetSender()->ServerOffset()), 100000, 5);
}

// Leaves a queue on disk, then opts out first through the option and then through the environment.
// The order matters: the first pass finds files to delete and says so, while the second finds none
// and its message ends earlier.
TEST_F(CollectorFixture, OptingOutDeletesTheQueueAndRecordsNothing) {
    service->SetBehaviour({LoopbackCollector::Mode::Refuse});
    // The temporary collector is destroyed at the end of this statement, so the session is closed
    // before the file is checked.
    Start()->RecordDesign("queued");
    ASSERT_TRUE(fs::exists(dataDir / "Analytics" / "queue.db"));
    for (int how = 0; how < 2; ++how) {
        auto o = Options();
        if (how == 0)
            o.optedOut = true;
        else
            env["OH_ANALYTICS_ENABLED"] = "false";
        // Drops the lines of earlier sessions, so that the count of exactly one below belongs to
        // this start.
        log.clear();
        auto c = Start(o);
        EXPECT_EQ(c->GetState(), Collector::State::TurnedOff);
        c->RecordDesign("never");
        EXPECT_FALSE(fs::exists(dataDir / "Analytics" / "queue.db"));
        EXPECT_FALSE(fs::exists(dataDir / "Analytics" / "queue.db-wal"));
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0],
                  std::string("Analytics: turned off by ") +
                      (how == 0 ? "--no-analytics"
                                : "OH_ANALYTICS_ENABLED in the environment variable OH_ANALYTICS_ENABLED") +
                      "; nothing is recorded or sent" + (how == 0 ? "; the event queue was deleted" : ""));
    }
}

// The defaults hold both keys, but with development off they must not be used. The state is
// therefore NoKeys, and not even the Analytics directory is created.
TEST_F(CollectorFixture, AReleaseBuildWithoutKeysQueuesNothingAndSaysSoOnce) {
    env.clear();
    auto o = Options();
    o.development = false;
    o.developmentDefaults =
        nlohmann::json{{"OH_ANALYTICS_GAME_KEY", "abc"}, {"OH_ANALYTICS_SECRET_KEY", "s"}};
    auto c = Start(o);
    EXPECT_EQ(c->GetState(), Collector::State::NoKeys);
    c->RecordProgression(ProgressionStatus::Start, "Level_0_Alpha");
    c->Close();
    EXPECT_FALSE(fs::exists(dataDir / "Analytics"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("nothing is queued or sent"), std::string::npos);
}

// Each source is wrong or incomplete alone: the environment lacks the secret, and the defaults
// have a wrong key and an unusable URL. An accepted user event proves that the two were merged
// field by field with the environment first.
TEST_F(CollectorFixture, DevelopmentBuildsFallBackToTheDefaultsAndTheEnvironmentWins) {
    auto o = Options();
    o.development = true;
    o.developmentDefaults = nlohmann::json{{"OH_ANALYTICS_GAME_KEY", "wrongkey"},
                                           {"OH_ANALYTICS_SECRET_KEY", service->GetOptions().secretKey},
                                           {"OH_ANALYTICS_URL", "https://sandbox.invalid"}};
    env.erase("OH_ANALYTICS_SECRET_KEY");
    auto c = Start(o);  // key and URL from the environment, the secret from the defaults
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_TRUE(service->Rejections().empty());
}

TEST_F(CollectorFixture, AFullQueueDropsTheOldestAndLogsHowMany) {
    service->SetBehaviour({LoopbackCollector::Mode::Refuse});
    auto o = Options();
    o.maxQueuedEvents = 3;
    {
        auto c = Start(o);
        for (int i = 0; i < 4; ++i) c->RecordDesign("full:" + std::to_string(i));
    }
    // The limit is 3, and user, full:0 and full:1 fill it. Then full:2, full:3 and session_end
    // each push out one row, which gives three lines of one dropped event.
    EXPECT_EQ(LinesContaining("Analytics: the event queue is full (3 events); dropped the 1 oldest"), 3);
    service->SetBehaviour({});
    Start(o)->Close();
    ASSERT_TRUE(WaitForEvents(3));
    // The last three of the first session: two design events and its session_end, which the
    // second session's own events then push out in turn.
    EXPECT_EQ(Names().size(), 3u);
}

// Provokes errors with a wrong secret and then with the right one, since failure messages are
// where request details could end up in the log.
TEST_F(CollectorFixture, TheSecretNeverReachesTheLog) {
    const std::string secret = service->GetOptions().secretKey;
    env["OH_ANALYTICS_SECRET_KEY"] = "another-secret-value";  // so every request is refused (401)
    {
        auto c = Start();
        c->RecordDesign("refused");
        // A second request means the session got past its first one, so the refusal path is
        // exercised before closing.
        ASSERT_TRUE(WaitFor([&] { return service->RequestCount() >= 2; }));
        c->Close();
    }
    service->SetBehaviour({LoopbackCollector::Mode::Status, 500});
    env["OH_ANALYTICS_SECRET_KEY"] = secret;
    Start()->Close();
    // With an empty log the loop below would pass without checking anything.
    ASSERT_FALSE(log.empty());
    for (auto& line : log) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
        EXPECT_EQ(line.find("another-secret-value"), std::string::npos) << line;
    }
}

TEST_F(CollectorFixture, ACleanExitAgainstAStalledCollectorEndsByTheDeadline) {
    service->SetBehaviour({LoopbackCollector::Mode::Stall, 0, 5});
    auto c = Start();
    c->RecordDesign("stalled");
    // Only Close() is timed; starting the session and recording the event stay outside the
    // measurement.
    const auto before = std::chrono::steady_clock::now();
    c->Close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    // Not a performance figure: the 5 s stall must have been cut at the 2 s deadline.
    EXPECT_LT(seconds, 4.0);
    EXPECT_TRUE(service->Events().empty() || service->Events().size() <= 1u);
}

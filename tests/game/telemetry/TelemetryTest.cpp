// The analytics pipeline, the ad messages and the message log on tiny in-memory scenes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Build.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "game/core/EventBus.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/SaveGameLoaded.h"
#include "game/telemetry/AdRequest.h"
#include "game/telemetry/AdWasFinished.h"
#include "game/telemetry/AnalyticsSystem.h"
#include "game/telemetry/AnalyticsWasSent.h"
#include "game/telemetry/GameAnalyticsAdapter.h"
#include "game/telemetry/LogSystem.h"
#include "game/telemetry/TelemetryModule.h"
#include "tests/ModuleSetup.h"

// The modules this program uses register before the first test.
[[maybe_unused]] static const bool modulesRegistered = RegisterBeforeTests(RegisterTelemetryModule);

namespace {

using Lines = std::vector<std::string>;

// An adapter that writes down what it was handed.
class RecordingAdapter : public Engine::Component, public IAnalyticsAdapter {
  public:
    // Points to a list that several adapters can share, so the order of its lines is the order of
    // the calls across them. It must be set before the first event arrives.
    Lines* calls = nullptr;
    std::string name = "A";
    void SendCustomEvent(const CustomEvent& e) override {
        std::string id;
        // Puts a colon before each parameter except the first, so shop, 3 and True give
        // "shop:3:True".
        for (auto& p : e.parameters) id += (id.empty() ? "" : ":") + p;
        calls->push_back(name + " custom " + id);
    }
    void SendProgressEvent(const ProgressEvent& e) override {
        calls->push_back(name + " progress " + TextOf(e.progressStatus) + " " + e.levelName);
    }
    // Leaves a line if it is called at all, which lets the tests show that ad events are not
    // handed to adapters.
    void SendAdEvent(const AdEvent&) override { calls->push_back(name + " ad"); }
};

// Fails on progress events alone, which is the kind that a level message causes.
class ThrowingAdapter : public Engine::Component, public IAnalyticsAdapter {
  public:
    void SendCustomEvent(const CustomEvent&) override {}
    void SendProgressEvent(const ProgressEvent&) override { throw std::runtime_error("adapter failed"); }
    void SendAdEvent(const AdEvent&) override {}
};

// Captures the platform log for one test.
struct LogCapture {
    // The installed sink holds a pointer to this object, so the object must stay where it is until
    // the destructor puts the previous sink back.
    Lines lines;
    Engine::Log::Sink previous;
    LogCapture() {
        previous = Engine::Log::SetSink([this](std::string_view l) { lines.emplace_back(l); });
    }
    ~LogCapture() { Engine::Log::SetSink(previous); }
};

struct DevelopmentBuild {
    // The initializer runs before the constructor's body, so this holds the setting from before
    // the change, and the destructor restores it.
    bool was = Engine::Build::IsDevelopment();
    explicit DevelopmentBuild(bool on) { Engine::Build::SetDevelopment(on); }
    ~DevelopmentBuild() { Engine::Build::SetDevelopment(was); }
};

// Holds a core scene with a bus, and collects what adapters were called with and which
// confirmations went out. The runtime is declared first because the scene pointer is initialised
// from it.
class Telemetry : public ::testing::Test {
  protected:
    Engine::Runtime rt;
    Engine::Scene* scene = &rt.CreateScene("Core");
    Lines calls;
    std::vector<std::shared_ptr<AnalyticsWasSent>> confirmations;

    void SetUp() override {
        // The bus is added before the subscription, which needs it. Keeping the shared pointers
        // lets the tests examine each confirmation after Send has returned.
        Engine::GameObject::Create("Bus", scene)->AddComponent<EventBus>();
        EventBus::Subscribe<AnalyticsWasSent>(
            [this](const std::shared_ptr<AnalyticsWasSent>& m) { confirmations.push_back(m); });
    }
    // An AnalyticsSystem whose object has one adapter and one child (inactive when asked) with another.
    AnalyticsSystem* MakeSystem(int adapters, bool childInactive = false) {
        Engine::GameObject* root = Engine::GameObject::Create("Analytics", scene);
        Engine::GameObject* child = nullptr;
        // Adapter 0 sits on the root itself and each further one on its own child of the root.
        // They are named A, B and so on, so the recorded lines show who was called and in which
        // order.
        for (int i = 0; i < adapters; ++i) {
            Engine::GameObject* host = root;
            if (i > 0) {
                child = Engine::GameObject::Create("Adapter" + std::to_string(i), scene);
                child->SetParent(root);
                if (childInactive) child->SetActive(false);
                host = child;
            }
            auto* a = host->AddComponent<RecordingAdapter>();
            a->calls = &calls;
            a->name = std::string(1, static_cast<char>('A' + i));
        }
        // Added last, so the adapters are already in the hierarchy when the system wakes.
        return root->AddComponent<AnalyticsSystem>();
    }
};

// A message type that AnalyticsSystem does not know. Naming Message among its bus bases lets it
// reach listeners for Message, and its event is what makes the system act.
class TestCustomMessage : public Message {
  public:
    using EventBases = Orv::EventBus::Bases<TestCustomMessage, Message>;
    TestCustomMessage() { analyticsEvent = std::make_shared<CustomEvent>("shop", 3, true); }
};

}  // namespace

// The level's name and number are combined for the adapter: "Alpha" and 0 become Level_0_Alpha.
TEST_F(Telemetry, LevelLoadedGivesOneStartPerAdapterThenOneConfirmation) {
    MakeSystem(1);
    EventBus::Send(std::make_shared<LevelLoaded>("Alpha", 0, 0, 0));
    EXPECT_EQ(calls, (Lines{"A progress Start Level_0_Alpha"}));
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0]->logMessage, "ProgressEvent was sent by 1 adapters.");
    EXPECT_EQ(confirmations[0]->category, Message::Categories::Analytics);
    EXPECT_EQ(confirmations[0]->analyticsAdapters.size(), 1u);
    // The confirmation carries the event in its own field; the inherited one stays empty.
    EXPECT_NE(confirmations[0]->analyticsEvent, nullptr);
    // The two fields share a name, and the derived one hides the other. The cast to Message is
    // needed to reach the inherited field.
    EXPECT_EQ(static_cast<Message&>(*confirmations[0]).analyticsEvent, nullptr);
}

// The root's adapter A comes before B on the child, and B is called although its object is
// inactive. Both are counted in the single confirmation.
TEST_F(Telemetry, AdaptersAreFoundInHierarchyOrderInactiveOnesIncluded) {
    MakeSystem(2, /*childInactive=*/true);
    EventBus::Send(std::make_shared<LevelFailed>("Alpha", 7, 0, 2));
    EXPECT_EQ(calls, (Lines{"A progress Fail Level_7_Alpha", "B progress Fail Level_7_Alpha"}));
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0]->logMessage, "ProgressEvent was sent by 2 adapters.");
}

// Three messages give one call and two confirmations. The custom event reaches the adapter, the ad
// event is confirmed without a call, and the message without an event does nothing.
TEST_F(Telemetry, EventKindsReachTheirOperationAndAdEventsNoneButAreConfirmed) {
    MakeSystem(1);
    EventBus::Send(std::make_shared<TestCustomMessage>());
    AdRequest request("shop", AdTypes::RewardedVideo, nullptr);
    EventBus::Send(std::make_shared<AdWasFinished>(request, AdResults::Timeout));
    EventBus::Send(std::make_shared<SaveGameLoaded>(std::make_shared<SaveFileData>()));  // no event: ignored
    EXPECT_EQ(calls, (Lines{"A custom shop:3:True"}));
    ASSERT_EQ(confirmations.size(), 2u);
    EXPECT_EQ(confirmations[0]->logMessage, "CustomEvent was sent by 1 adapters.");
    EXPECT_EQ(confirmations[1]->logMessage, "AdEvent was sent by 1 adapters.");
}

// The confirmation reports that the event was handled, not that someone received it, so it is sent
// even with a count of 0.
TEST_F(Telemetry, WithoutAdaptersTheConfirmationStillGoesOutWithZero) {
    MakeSystem(0);
    EventBus::Send(std::make_shared<LevelComplete>("Alpha", 1, 0, 0));
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0]->logMessage, "ProgressEvent was sent by 0 adapters.");
}

// The system listens to messages and answers with a message of its own. If it also answered
// confirmations, each would cause the next without end.
TEST_F(Telemetry, ConfirmationsNeverLoopEvenWhenOneCarriesAnEvent) {
    MakeSystem(1);
    auto sent = std::make_shared<AnalyticsWasSent>(
        std::make_shared<ProgressEvent>(ProgressStatus::Start, "X"), AnalyticsAdapters{});
    // Even with the inherited field set, the system's filter keeps it out.
    static_cast<Message&>(*sent).analyticsEvent = sent->analyticsEvent;
    EventBus::Send(sent);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(confirmations.size(), 1u);  // only the one sent by the test
}

// The throwing adapter is added first and so is called first. Its exception leaves through Send,
// which ends the loop before the second adapter and before the confirmation.
TEST_F(Telemetry, AFailingAdapterSkipsLaterAdaptersAndTheConfirmation) {
    Engine::GameObject* root = Engine::GameObject::Create("Analytics", scene);
    root->AddComponent<ThrowingAdapter>();
    auto* later = root->AddComponent<RecordingAdapter>();
    later->calls = &calls;
    root->AddComponent<AnalyticsSystem>();
    EXPECT_THROW(EventBus::Send(std::make_shared<LevelLoaded>("Alpha", 0, 0, 0)), std::runtime_error);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(confirmations.empty());
}

TEST(GameAnalyticsAdapter, MapsEveryStatusAndRefusesAdEvents) {
    const auto& map = GameAnalyticsAdapter::progressMap();
    EXPECT_EQ(map.at(ProgressStatus::Start), Engine::Analytics::ProgressionStatus::Start);
    EXPECT_EQ(map.at(ProgressStatus::Complete), Engine::Analytics::ProgressionStatus::Complete);
    EXPECT_EQ(map.at(ProgressStatus::Fail), Engine::Analytics::ProgressionStatus::Fail);
    // Needs no GameObject here, because refusing an ad event uses nothing from a scene.
    GameAnalyticsAdapter adapter;
    EXPECT_THROW(adapter.SendAdEvent(AdEvent("shop", AdTypes::Interstitial, AdResults::Success)),
                 NotImplementedError);
}

TEST(AdMessages, RequestTextAndAnswerAtMostOnce) {
    std::vector<AdResults> answers;
    AdRequest request("shop", AdTypes::RewardedVideo, [&](AdResults r) { answers.push_back(r); });
    EXPECT_EQ(request.logMessage, "RewardedVideo \"shop\" was requested");
    EXPECT_EQ(request.category, Message::Categories::Ads);
    EXPECT_EQ(request.adType, AdTypes::RewardedVideo);
    EXPECT_EQ(request.adSource, "shop");
    // The first answer counts and the second is dropped, so the list holds Skipped alone.
    request.Answer(AdResults::Skipped);
    request.Answer(AdResults::Success);
    EXPECT_EQ(answers, (std::vector<AdResults>{AdResults::Skipped}));
    // A request may have no callback, and answering it must then do nothing.
    AdRequest silent("menu", AdTypes::Interstitial, nullptr);
    EXPECT_EQ(silent.logMessage, "Interstitial \"menu\" was requested");
    silent.Answer(AdResults::Fail);  // nothing to call
}

// The callback answers the same request while its own call is still running. The request must
// therefore count as answered before the callback is called; otherwise the two would call each
// other without end.
TEST(AdMessages, AnAnswerThatAnswersAgainRunsOnce) {
    int calls = 0;
    // Declared before it is filled, because the callback refers to it by name.
    std::unique_ptr<AdRequest> request;
    request = std::make_unique<AdRequest>("shop", AdTypes::Interstitial, [&](AdResults) {
        ++calls;
        request->Answer(AdResults::Success);
    });
    request->Answer(AdResults::Aborted);
    EXPECT_EQ(calls, 1);
}

TEST(AdMessages, FinishedCarriesTheAdEvent) {
    AdRequest request("shop", AdTypes::RewardedVideo, nullptr);
    AdWasFinished finished(request, AdResults::Timeout);
    EXPECT_EQ(finished.logMessage, "RewardedVideo \"shop\" resulted in Timeout");
    EXPECT_EQ(finished.category, Message::Categories::Ads);
    EXPECT_EQ(finished.result, AdResults::Timeout);
    // The message holds its event by the base type, so the cast shows that it really is an
    // AdEvent; any other kind would give null.
    auto* e = dynamic_cast<AdEvent*>(finished.analyticsEvent.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->adSource, "shop");
    EXPECT_EQ(e->adTypes, AdTypes::RewardedVideo);
    EXPECT_EQ(e->adResults, AdResults::Timeout);
}

namespace {

// Sets no category, so it counts as Default. That is why the filter cases below expect "tick"
// there unless frequent messages are excluded.
class FrequentMessage : public Message {
  public:
    using EventBases = Orv::EventBus::Bases<FrequentMessage, Message>;
    FrequentMessage() {
        isFrequent = true;
        logMessage = "tick";
    }
};

// Sends the same mix of messages through a bus with one LogSystem; returns the lines logged.
Lines LogOf(Message::Categories filter, bool development, bool excludeFrequent = false,
            bool withAnalytics = false) {
    // The build setting and the log capture are declared before the runtime, so they stay in force
    // until it has been destroyed.
    DevelopmentBuild build(development);
    LogCapture log;
    Engine::Runtime rt;
    Engine::Scene& scene = rt.CreateScene("Core");
    Engine::GameObject::Create("Bus", &scene)->AddComponent<EventBus>();
    Engine::GameObject* logger = Engine::GameObject::Create("Log", &scene);
    // The object is inactive while LogSystem is added and its fields are set, so the system wakes
    // with the wanted filter and not with its defaults.
    logger->SetActive(false);
    auto* system = logger->AddComponent<LogSystem>();
    system->filter = filter;
    system->excludeFrequentMessages = excludeFrequent;
    logger->SetActive(true);
    // This object has no adapters, so each confirmation it sends reports 0.
    if (withAnalytics) Engine::GameObject::Create("Analytics", &scene)->AddComponent<AnalyticsSystem>();
    EventBus::Send(std::make_shared<SaveGameLoaded>(std::make_shared<SaveFileData>()));
    EventBus::Send(std::make_shared<LevelLoaded>("Alpha", 7, 0, 2));
    EventBus::Send(std::make_shared<AdRequest>("shop", AdTypes::RewardedVideo, nullptr));
    EventBus::Send(std::make_shared<FrequentMessage>());
    // A confirmation without an event falls back to the general name, giving "AnalyticsEvent was
    // sent by 0 adapters."
    EventBus::Send(std::make_shared<AnalyticsWasSent>(nullptr, AnalyticsAdapters{}));
    EventBus::Send(std::make_shared<LevelComplete>("Alpha", 7, 0, 2));
    EventBus::Send(std::make_shared<LevelFailed>("Alpha", 7, 0, 2));
    // Copies the lines out before the local objects are destroyed.
    return log.lines;
}

// 15 is binary 1111, one bit for each of the four categories.
constexpr auto kAll = static_cast<Message::Categories>(15);

}  // namespace

TEST(LogSystem, TheFilterDecidesPerCategory) {
    struct Case {
        Message::Categories filter;
        bool excludeFrequent;
        Lines expected;
    };
    // Each case runs the same seven messages through its own filter. A filter of 0 lets nothing
    // through, and the two Default cases differ just in the frequent "tick". The texts are
    // compared exactly, including the underscore or space before the 2.
    const std::vector<Case> cases = {
        {Message::Categories::Level,
         false,
         {"Finished loading Level_7 (Alpha_2)", "Level_7 complete (Alpha_2)", "Level_7 failed (Alpha 2)"}},
        {static_cast<Message::Categories>(0), false, {}},
        {Message::Categories::Ads, false, {"RewardedVideo \"shop\" was requested"}},
        {Message::Categories::Default, false, {"SaveGameLoaded", "tick"}},
        {Message::Categories::Default, true, {"SaveGameLoaded"}},
        {Message::Categories::Analytics, false, {"AnalyticsEvent was sent by 0 adapters."}},
    };
    for (auto& c : cases)
        EXPECT_EQ(LogOf(c.filter, true, c.excludeFrequent), c.expected) << static_cast<int>(c.filter);
}

// Seven messages give ten lines, because the three level messages carry an event and each is
// followed by its confirmation. The AnalyticsWasSent that was sent by hand is logged but gets no
// confirmation of its own.
TEST(LogSystem, AllFourCategoriesWithAnalyticsShowEachConfirmationAfterItsMessage) {
    EXPECT_EQ(LogOf(kAll, true, false, /*withAnalytics=*/true),
              (Lines{"SaveGameLoaded", "Finished loading Level_7 (Alpha_2)",
                     "ProgressEvent was sent by 0 adapters.", "RewardedVideo \"shop\" was requested", "tick",
                     "AnalyticsEvent was sent by 0 adapters.", "Level_7 complete (Alpha_2)",
                     "ProgressEvent was sent by 0 adapters.", "Level_7 failed (Alpha 2)",
                     "ProgressEvent was sent by 0 adapters."}));
}

// The same Level filter gives three lines in a development build, so the empty result comes from
// the build setting.
TEST(LogSystem, AReleaseBuildLogsNothingWhateverTheSettings) {
    EXPECT_TRUE(LogOf(kAll, false, false, true).empty());
    EXPECT_TRUE(LogOf(Message::Categories::Level, false).empty());
}

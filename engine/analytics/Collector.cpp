/*
 * Turns session, progression and design calls into JSON events in an on-disk queue, from which a
 * Sender uploads them. The constructor runs StartSession, which may stop in an off state, and
 * otherwise ends a killed session and opens a new one. Later events go through Record, which adds
 * the shared annotations, commits the event with the counters tied to it, then notifies the
 * sender. The queue's key-value entries carry ids and counts from one run to the next.
 */
#include "engine/analytics/Collector.h"

#include <sys/utsname.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/analytics/EventQueue.h"
#include "engine/analytics/Sender.h"
#include "engine/analytics/Wire.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace Engine::Analytics {
namespace {

constexpr const char* kFolder = "Analytics";
// These names are keys in the queue database and outlive a run. Renaming one loses what is stored
// under it: with another user id key, an existing install would draw a new id.
constexpr const char* kUserId = "user_id";
constexpr const char* kSessionNum = "session_num";
constexpr const char* kOpenSession = "open_session";
constexpr const char* kOpenSessionAlive = "open_session_alive";
constexpr const char* kAttemptPrefix = "attempt:";

std::int64_t UnixNow() {
    return static_cast<std::int64_t>(std::time(nullptr));
}
// Seconds on a clock that wall-clock changes do not move. Its zero point is arbitrary, so use
// differences within one run and do not store the value.
double SteadyNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// "linux 6.1" from the kernel release "6.1.0-18-amd64".
std::string OsVersion() {
    utsname u{};
    if (uname(&u) != 0) return "linux 0.0";
    std::string release = u.release;
    // In "6.1.0-18-amd64" the first dot is at 1 and the search from 2 stops at 3, which leaves
    // "6.1". Without a dot the whole release is kept.
    std::size_t dot = release.find('.');
    std::size_t end =
        dot == std::string::npos ? std::string::npos : release.find_first_not_of("0123456789", dot + 1);
    return "linux " + release.substr(0, end);
}

// A missing entry gives 0, and so does text with anything after the number: "12" gives 12, "12x"
// gives 0.
std::int64_t ToInt(const std::optional<std::string>& text) {
    if (!text) return 0;
    char* end = nullptr;
    long long v = std::strtoll(text->c_str(), &end, 10);
    return end && *end == '\0' ? v : 0;
}

const char* StatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start:
            return "Start";
        case ProgressionStatus::Complete:
            return "Complete";
        case ProgressionStatus::Fail:
            return "Fail";
    }
    return "Start";
}

// Owns the collector of one Runtime. Close sets closed_, so the second Close, from the collector's
// own destructor, returns at once.
struct CollectorService {
    std::unique_ptr<Collector> collector;
    ~CollectorService() {
        if (collector) collector->Close();
    }
};

bool& OptedOutFlag() {
    static bool flag = false;
    return flag;
}

}  // namespace

std::string Collector::QueuePathIn(const std::string& dataDirectory) {
    return (std::filesystem::path(dataDirectory) / kFolder / "queue.db").string();
}
std::string Collector::SettingsPathIn(const std::string& dataDirectory) {
    return (std::filesystem::path(dataDirectory) / kFolder / "settings.json").string();
}

// queuePath_ is set before StartSession, which deletes or opens the queue at that path. An
// exception thrown there is caught, so construction still succeeds and callers read the outcome
// from GetState.
Collector::Collector(CollectorOptions options) : options_(std::move(options)) {
    queuePath_ = QueuePathIn(options_.dataDirectory);
    try {
        StartSession();
    } catch (const std::exception& e) {
        // The game goes on without analytics; what is already queued stays for the next start.
        state_ = State::Broken;
        queue_.reset();
        Log::Info(std::string("Analytics: cannot start (") + e.what() + "); nothing is recorded this run");
    }
}

// An exception leaving a destructor would end the process, so a failing Close is logged instead.
Collector::~Collector() {
    try {
        Close();
    } catch (const std::exception& e) {
        Log::Info(std::string("Analytics: closing failed: ") + e.what());
    }
}

// The session is a parameter because StartSession also writes the end of the previous one. userId_
// is not, so it must be set before the call.
nlohmann::json Collector::Annotations(const std::string& sessionId, std::int64_t sessionNum) const {
    static const std::string osVersion = OsVersion();
    nlohmann::json a = {{"v", 2},
                        {"user_id", userId_},
                        {"sdk_version", "rest api v2"},
                        {"os_version", osVersion},
                        {"manufacturer", "unknown"},
                        {"device", "unknown"},
                        {"platform", "linux"},
                        {"session_id", sessionId},
                        {"session_num", sessionNum}};
    if (!options_.build.empty()) a["build"] = options_.build;
    return a;
}

void Collector::StartSession() {
    const std::string settingsPath = SettingsPathIn(options_.dataDirectory);
    auto environment =
        options_.environment
            ? options_.environment
            : std::function<const char*(const char*)>([](const char* name) { return std::getenv(name); });
    CollectorSettings settings = CollectorSettings::Resolve(
        environment, settingsPath, options_.development ? options_.developmentDefaults : std::nullopt);
    for (auto& problem : settings.problems) Log::Info("Analytics: " + problem);

    // The opt-out is tested before the keys, so the queue is deleted even when no keys are set.
    if (options_.optedOut || OptedOut() || !settings.enabled) {
        state_ = State::TurnedOff;
        const bool deleted = EventQueue::DeleteFiles(queuePath_);
        Log::Info("Analytics: turned off by " +
                  std::string(options_.optedOut || OptedOut() ? "--no-analytics" : settings.disabledBy) +
                  "; nothing is recorded or sent" + (deleted ? "; the event queue was deleted" : ""));
        return;
    }
    // Unlike the turned-off branch, this one leaves an existing queue on disk.
    if (!settings.HasKeys()) {
        state_ = State::NoKeys;
        Log::Info(
            "Analytics: no game key, secret key or collector URL (OH_ANALYTICS_GAME_KEY, "
            "OH_ANALYTICS_SECRET_KEY, OH_ANALYTICS_URL in the environment or " +
            settingsPath + "); nothing is queued or sent");
        return;
    }

    if (const char* trace = options_.development ? environment("OH_ANALYTICS_TRACE") : nullptr)
        tracePath_ = trace;
    // The folder is made past both off states, so a run that is turned off or has no keys does not
    // create it.
    std::filesystem::create_directories(std::filesystem::path(queuePath_).parent_path());
    std::string aside;
    queue_ = std::make_unique<EventQueue>(queuePath_, EventQueue::Role::Recorder, &aside);
    if (!aside.empty())
        Log::Info("Analytics: " + queuePath_ + " was not a readable queue; kept as " + aside +
                  ", starting anew");

    std::size_t dropped = 0;
    // Bodies are kept so that Trace can write them after the commit; a line written inside the
    // transaction could name an event that was rolled back.
    std::vector<std::string> recorded;
    queue_->Transaction([&] {
        userId_ = queue_->Get(kUserId).value_or("");
        if (userId_.empty()) {
            userId_ = NewUuid();
            queue_->Set(kUserId, userId_);
        }
        // The previous session was killed: it ends now, as long as it was last seen alive.
        if (auto open = queue_->Get(kOpenSession)) {
            // With exceptions off, bad text parses to a discarded value, which is not an object.
            // Such a record, or one lacking a field, gets no session_end and is replaced below.
            auto record = nlohmann::json::parse(*open, nullptr, false);
            if (record.is_object() && record.contains("id") && record.contains("num") &&
                record.contains("start")) {
                const std::int64_t start = record["start"].get<std::int64_t>();
                // The maximum keeps the length from going negative. With start 1000 and last sign
                // of life 1065 the length is 65; with none stored, ToInt gives 0, alive becomes
                // 1000 and the length is 0.
                const std::int64_t alive = std::max(start, ToInt(queue_->Get(kOpenSessionAlive)));
                nlohmann::json end =
                    Annotations(record["id"].get<std::string>(), record["num"].get<std::int64_t>());
                end["category"] = "session_end";
                end["length"] = alive - start;
                recorded.push_back(end.dump());
                queue_->Insert(alive, recorded.back());
            }
        }
        // A missing counter reads as 0, so the first session is number 1.
        sessionNum_ = ToInt(queue_->Get(kSessionNum)) + 1;
        queue_->Set(kSessionNum, std::to_string(sessionNum_));
        sessionId_ = NewUuid();
        sessionStartTs_ = UnixNow();
        sessionStartSteady_ = SteadyNow();
        // Overwrites the previous record, so the session ended above is not ended again at the
        // next start.
        queue_->Set(
            kOpenSession,
            nlohmann::json{{"id", sessionId_}, {"num", sessionNum_}, {"start", sessionStartTs_}}.dump());
        queue_->Set(kOpenSessionAlive, std::to_string(sessionStartTs_));
        nlohmann::json user = Annotations(sessionId_, sessionNum_);
        user["category"] = "user";
        recorded.push_back(user.dump());
        queue_->Insert(sessionStartTs_, recorded.back());
        // Trimming follows the inserts, so they count against the limit. A limit of 0 is raised to
        // 1.
        dropped = queue_->TrimTo(std::max<std::size_t>(1, options_.maxQueuedEvents));
    });
    for (auto& body : recorded) Trace(body);
    if (dropped)
        Log::Info("Analytics: the event queue is full (" + std::to_string(options_.maxQueuedEvents) +
                  " events); dropped the " + std::to_string(dropped) + " oldest");
    // A throwing transaction skips this line, and a failure to make the sender below still ends as
    // Broken in the constructor. Once construction is over, Recording therefore means that queue_
    // and sender_ both exist, and Record relies on that.
    state_ = State::Recording;

    SenderConfig config;
    config.queuePath = queuePath_;
    config.baseUrl = settings.url;
    config.gameKey = settings.gameKey;
    config.secretKey = settings.secretKey;
    config.initBody = nlohmann::json{
        {"platform", "linux"},
        {"os_version", Annotations(sessionId_, sessionNum_)["os_version"]},
        {"sdk_version",
         "rest api v2"}}.dump();
    config.maxBatchEvents = options_.maxBatchEvents;
    config.retryBaseSeconds = options_.retryBaseSeconds;
    config.retryMaxSeconds = options_.retryMaxSeconds;
    config.requestTimeoutSeconds = options_.requestTimeoutSeconds;
    config.sendDelaySeconds = options_.sendDelaySeconds;
    config.heartbeatSeconds = options_.heartbeatSeconds;
    // This must be the entry that StartSession reads back as a killed session's last sign of life.
    config.heartbeatKey = kOpenSessionAlive;
    // The callback holds this object and uses logMutex_ and pendingLog_, which are destroyed
    // before sender_. Close therefore has to stop the sender while they still exist.
    config.log = [this](std::string line) { LogFromSender(std::move(line)); };
    sender_ = std::make_unique<Sender>(std::move(config));
}

bool Collector::Record(nlohmann::json event, std::int64_t clientTs,
                       const std::function<void(nlohmann::json&)>& more) {
    if (state_ != State::Recording || closed_) return false;
    std::size_t dropped = 0;
    std::string body;
    try {
        queue_->Transaction([&] {
            // Runs before the merge, so fields it adds reach the stored body, and its queue
            // changes commit or roll back together with the insert.
            if (more) more(event);
            nlohmann::json full = Annotations(sessionId_, sessionNum_);
            // Where both have a field, the event's own value replaces the annotation.
            full.update(event);
            body = full.dump();
            queue_->Insert(clientTs, body);
            dropped = queue_->TrimTo(std::max<std::size_t>(1, options_.maxQueuedEvents));
            // An event is a sign of life too: after a kill, the next start measures the session up
            // to this time unless another was stored since.
            queue_->Set(kOpenSessionAlive, std::to_string(clientTs));
        });
    } catch (const QueueError& e) {
        Log::Info(std::string("Analytics: an event could not be queued and is lost: ") + e.what());
        return false;
    }
    Trace(body);
    if (dropped)
        Log::Info("Analytics: the event queue is full (" + std::to_string(options_.maxQueuedEvents) +
                  " events); dropped the " + std::to_string(dropped) + " oldest");
    // Comes after the commit, so the event is already in the queue when the sender looks.
    sender_->Notify();
    return true;
}

void Collector::RecordProgression(ProgressionStatus status, std::string_view progression,
                                  std::optional<std::int32_t> score) {
    nlohmann::json event = {{"category", "progression"},
                            {"event_id", std::string(StatusName(status)) + ":" + std::string(progression)}};
    if (score) event["score"] = *score;
    const std::string key = kAttemptPrefix + std::string(progression);
    // The count changes inside Record's transaction. Start stores 1, Fail carries attempt_num 1, a
    // second Start stores 2, Complete carries 2 and erases the key, so the next Start stores 1
    // again. The Start event itself carries no number.
    Record(std::move(event), UnixNow(), [&](nlohmann::json& e) {
        const std::int64_t attempts = ToInt(queue_->Get(key));
        if (status == ProgressionStatus::Start) {
            queue_->Set(key, std::to_string(attempts + 1));
            return;
        }
        // A Complete or Fail without a counted Start reads 0 and is reported as attempt 1.
        e["attempt_num"] = std::max<std::int64_t>(1, attempts);
        if (status == ProgressionStatus::Complete) queue_->Erase(key);
    });
}

void Collector::RecordDesign(std::string_view eventId, std::optional<double> value) {
    nlohmann::json event = {{"category", "design"}, {"event_id", std::string(eventId)}};
    if (value) event["value"] = *value;
    Record(std::move(event), UnixNow());
}

void Collector::Close() {
    if (closed_) return;
    if (state_ == State::Recording) {
        // Cut to whole seconds, so 61.9 gives 61. The steady clock keeps a wall-clock change
        // during play out of the length.
        const auto length = static_cast<std::int64_t>(SteadyNow() - sessionStartSteady_);
        Record({{"category", "session_end"}, {"length", std::max<std::int64_t>(0, length)}}, UnixNow(),
               [&](nlohmann::json&) {
                   // Goes in the same transaction as session_end; otherwise a kill between the two
                   // would make the next start end this session a second time.
                   queue_->Erase(kOpenSession);
                   queue_->Erase(kOpenSessionAlive);
               });
    }
    // Set after session_end is recorded, since Record refuses events once this is true.
    closed_ = true;
    if (sender_) sender_->Stop(options_.exitFlushSeconds);
    // Writes the lines the sender left while stopping, as no further frame may come to pump them.
    PumpLog();
}

// Opens, appends and flushes on each call, so the line has left the process's own buffers before
// the game goes on.
void Collector::Trace(const std::string& body) {
    if (tracePath_.empty()) return;
    std::ofstream(tracePath_, std::ios::app) << body << '\n' << std::flush;
}

void Collector::LogFromSender(std::string line) {
    std::lock_guard lock(logMutex_);
    pendingLog_.push_back(std::move(line));
}

void Collector::PumpLog() {
    std::vector<std::string> lines;
    {
        // The sender holds the lock only to append a line; a frame never waits for it.
        std::unique_lock lock(logMutex_, std::try_to_lock);
        // When the lock is taken, the lines stay in pendingLog_ for a later call.
        if (!lock.owns_lock()) return;
        // The swap empties the list under the lock; writing happens after its release, so a slow
        // log does not hold up the sender.
        lines.swap(pendingLog_);
    }
    for (auto& line : lines) Log::Info(line);
}

Collector& StartCollector(const CollectorOptions& options) {
    auto& service = Runtime::Current().Service<CollectorService>();
    // The hook is added along with the collector, so repeated calls do not pump twice a frame. It
    // keeps a raw pointer, so the collector must not be replaced while the runtime still runs
    // hooks.
    if (!service.collector) {
        service.collector = std::make_unique<Collector>(options);
        Collector* collector = service.collector.get();
        Runtime::Current().AddHook(FramePhase::EndOfFrame, [collector] { collector->PumpLog(); });
    }
    return *service.collector;
}

// Null without a runtime, without the service, or before StartCollector has filled it, so callers
// must check.
Collector* CurrentCollector() {
    Runtime* runtime = Runtime::TryCurrent();
    if (!runtime) return nullptr;
    auto* service = runtime->TryService<CollectorService>();
    return service ? service->collector.get() : nullptr;
}

// StartSession reads the flag, so a later change does not stop a collector that is already
// recording.
void SetOptedOut(bool optedOut) {
    OptedOutFlag() = optedOut;
}
bool OptedOut() {
    return OptedOutFlag();
}

}  // namespace Engine::Analytics

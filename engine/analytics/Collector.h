// Collector: the analytics service's client as the game sees it: start a session, record
// progression and design events, close the session. The events go to a durable queue on disk the
// moment they are recorded and a thread of the client's own sends them (Sender).
//
// Session protocol: a session starts when the collector is made. If the previous session was
// killed (its record is still open), its session_end goes into the queue first, with the length up
// to its last sign of life. Then the session counter goes up, a new session id is drawn and the
// `user` event is queued; the user id is drawn once per install and kept. Close (or the
// destructor) queues session_end with the session's length and makes one bounded attempt to send
// everything queued. Each of these steps is one queue transaction, so a kill between any two
// instructions leaves either the step done or not begun.
//
// Attempts: a progression Start counts one more attempt of its event id (kept across sessions);
// Complete and Fail carry that count as attempt_num, and Complete resets it.
//
// Off states, each said once in the log: turned off by the player (the --no-analytics flag or the
// settings switch; the queue and client state are deleted), or no keys (a release build without
// settings: nothing is queued or sent). Recording then does nothing.
//
// Soak tests: in development builds, OH_ANALYTICS_TRACE=FILE appends each event to FILE as one
// JSON line once its transaction has committed, so a test can tell what was recorded before a kill.
//
// Game thread only, except that the sender's log lines are handed over and written by PumpLog.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analytics/CollectorSettings.h"

namespace Engine::Analytics {

class EventQueue;
class Sender;

enum class ProgressionStatus { Start, Complete, Fail };

struct CollectorOptions {
    // The queue (queue.db) and the settings file (settings.json) live in its Analytics folder.
    std::string dataDirectory;
    bool development = false;
    // --no-analytics: off for this run, and the queue deleted.
    bool optedOut = false;
    // Development builds only: values for the settings names not set otherwise.
    std::optional<nlohmann::json> developmentDefaults;
    std::function<const char*(const char*)> environment;  // empty: std::getenv
    // Authored limits (see GameAnalyticsAdapter).
    std::size_t maxQueuedEvents = 5000;
    std::size_t maxBatchEvents = 100;
    double retryBaseSeconds = 2, retryMaxSeconds = 300;
    double requestTimeoutSeconds = 10;
    double sendDelaySeconds = 1;
    double exitFlushSeconds = 2;
    double heartbeatSeconds = 5;
    std::string build;  // the game's version
};

class Collector {
  public:
    enum class State { Recording, TurnedOff, NoKeys, Broken };

    explicit Collector(CollectorOptions options);
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    State GetState() const { return state_; }

    // `progression` is the event id after the status ("Level_7_Alpha", or up to three parts joined
    // with ':').
    void RecordProgression(ProgressionStatus status, std::string_view progression,
                           std::optional<std::int32_t> score = std::nullopt);
    // `eventId`: up to five parts joined with ':'.
    void RecordDesign(std::string_view eventId, std::optional<double> value = std::nullopt);

    // Clean exit: session_end, one bounded send attempt, the thread joined. Later records do nothing.
    void Close();
    // Writes the sender thread's pending log lines to the platform log (game thread; every frame).
    void PumpLog();

    const std::string& UserId() const { return userId_; }
    const std::string& SessionId() const { return sessionId_; }
    std::int64_t SessionNum() const { return sessionNum_; }
    const std::string& QueuePath() const { return queuePath_; }
    const Sender* GetSender() const { return sender_.get(); }

    static std::string QueuePathIn(const std::string& dataDirectory);
    static std::string SettingsPathIn(const std::string& dataDirectory);

  private:
    void StartSession();
    // Queues one event (annotations added) in a transaction with `more`; false when it failed.
    bool Record(nlohmann::json event, std::int64_t clientTs,
                const std::function<void(nlohmann::json&)>& more = {});
    nlohmann::json Annotations(const std::string& sessionId, std::int64_t sessionNum) const;
    void LogFromSender(std::string line);
    void Trace(const std::string& body);

    CollectorOptions options_;
    State state_ = State::Broken;
    std::string queuePath_;
    std::unique_ptr<EventQueue> queue_;
    std::unique_ptr<Sender> sender_;
    std::string userId_, sessionId_;
    std::int64_t sessionNum_ = 0;
    std::int64_t sessionStartTs_ = 0;
    double sessionStartSteady_ = 0;
    bool closed_ = false;
    std::string tracePath_;

    std::mutex logMutex_;
    std::vector<std::string> pendingLog_;
};

// The game's collector for the current Runtime: made on first use with these options, then the
// same one for the rest of the runtime's life (core-scene reloads keep the session), closed when
// the runtime goes. Its log lines are pumped once per frame.
Collector& StartCollector(const CollectorOptions& options);
Collector* CurrentCollector();

// --no-analytics: process-wide, read when a collector starts.
void SetOptedOut(bool optedOut);
bool OptedOut();

}  // namespace Engine::Analytics

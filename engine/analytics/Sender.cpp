#include "engine/analytics/Sender.h"

#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <random>
#include <vector>

#include "engine/analytics/EventQueue.h"
#include "engine/analytics/SharedLibrary.h"
#include "engine/analytics/Wire.h"

namespace Engine::Analytics {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();
// A transfer's state is looked at least this often, so a stop or the exit deadline is seen in time.
constexpr int kPollMs = 50;
// What of an answer body is kept (the reason of a 400, the init answer).
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
constexpr std::size_t kMaxReasonChars = 300;

// libcurl, opened by the sender's thread rather than linked. A linked library joins the symbol
// scope that every later library load searches (the GL driver's own are large: loading them takes
// a fifth longer with libcurl and the two dozen libraries it brings), and a player who turned
// analytics off never needs it at all.
struct CurlApi {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    std::string problem;  // why it could not be opened; empty when it was

    CurlApi() {
        const SharedLibrary lib("libcurl.so.4");
        if (!lib.opened()) {
            problem = "cannot open libcurl (" + lib.problem() + ")";
            return;
        }
        bool all = true;
        auto get = [&](auto& fn, const char* name) { all = lib.Get(fn, name) && all; };
        get(global_init, "curl_global_init");
        get(easy_init, "curl_easy_init");
        get(easy_setopt, "curl_easy_setopt");
        get(easy_getinfo, "curl_easy_getinfo");
        get(easy_strerror, "curl_easy_strerror");
        get(easy_cleanup, "curl_easy_cleanup");
        get(slist_append, "curl_slist_append");
        get(slist_free_all, "curl_slist_free_all");
        get(multi_init, "curl_multi_init");
        get(multi_cleanup, "curl_multi_cleanup");
        get(multi_add_handle, "curl_multi_add_handle");
        get(multi_remove_handle, "curl_multi_remove_handle");
        get(multi_perform, "curl_multi_perform");
        get(multi_info_read, "curl_multi_info_read");
        get(multi_poll, "curl_multi_poll");
        get(multi_wakeup, "curl_multi_wakeup");
        if (!all) {
            problem = "libcurl is too old (it lacks curl_multi_poll or curl_multi_wakeup)";
            return;
        }
        // Once per process, here where nothing else runs libcurl yet; the library stays open.
        global_init(CURL_GLOBAL_DEFAULT);
    }
};

// Opened once, by the first sender thread that needs it; the game thread only reads it after
// a sender has made its multi handle with it.
const CurlApi& Curl() {
    static const CurlApi api;
    return api;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Answer {
    long status = 0;  // 0: no complete HTTP answer (refused, timed out, dropped, aborted)
    std::string body;
    std::string error;  // libcurl's reason when status is 0
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* out = static_cast<std::string*>(user);
    const std::size_t n = size * count;
    if (out->size() < kMaxAnswerBytes) out->append(data, std::min(n, kMaxAnswerBytes - out->size()));
    return n;
}

// One line of the service's reason: control characters folded to blanks, cut to a readable length.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    if (text.size() > kMaxReasonChars) text = text.substr(0, kMaxReasonChars) + "...";
    return text.empty() ? "no reason given" : text;
}

enum class Outcome { Progress, Empty, Failed, Disabled };

}  // namespace

struct Sender::Impl {
    Sender& s;
    EventQueue queue;
    std::mt19937_64 rng{std::random_device{}()};
    std::size_t batchLimit;
    int failures = 0;
    bool failureLogged = false, unauthorisedLogged = false, queueFailureLogged = false;

    Impl(Sender& sender)
        : s(sender),
          queue(sender.config_.queuePath, EventQueue::Role::Sender),
          batchLimit(std::max<std::size_t>(1, sender.config_.maxBatchEvents)) {}

    void Log(std::string line) {
        if (s.config_.log) s.config_.log("Analytics: " + std::move(line));
    }

    // Posts one gzipped, signed body; gives up at `deadline` (steady seconds).
    Answer Post(const std::string& path, const std::string& json, double deadline) {
        Answer answer;
        const std::string body = Gzip(json);
        const std::string auth = "Authorization: " + SignBase64(s.config_.secretKey, body);
        const std::string url = s.config_.baseUrl + "/v2/" + s.config_.gameKey + "/" + path;
        CURL* easy = Curl().easy_init();
        if (!easy) return {0, {}, "libcurl could not make a transfer"};
        curl_slist* headers = nullptr;
        headers = Curl().slist_append(headers, "Content-Type: application/json");
        headers = Curl().slist_append(headers, "Content-Encoding: gzip");
        headers = Curl().slist_append(headers, auth.c_str());
        headers = Curl().slist_append(headers, "Expect:");
        const long timeoutMs = static_cast<long>(s.config_.requestTimeoutSeconds * 1000);
        Curl().easy_setopt(easy, CURLOPT_URL, url.c_str());
        Curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        Curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        Curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        Curl().easy_setopt(easy, CURLOPT_POST, 1L);
        Curl().easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
        Curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        Curl().easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        Curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
        Curl().easy_setopt(easy, CURLOPT_WRITEDATA, &answer.body);
        Curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
        Curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 5000L));
        auto* multi = static_cast<CURLM*>(s.multi_.load());
        Curl().multi_add_handle(multi, easy);
        CURLcode result = CURLE_OK;
        bool done = false, aborted = false;
        while (!done) {
            int running = 0;
            Curl().multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* m = Curl().multi_info_read(multi, &queued))
                if (m->msg == CURLMSG_DONE && m->easy_handle == easy) {
                    result = m->data.result;
                    done = true;
                }
            if (done) break;
            const double now = Now();
            if (s.stopping_.load() && now >= std::min(deadline, s.flushDeadline_.load())) {
                aborted = true;
                break;
            }
            const double left =
                std::min(deadline, s.stopping_.load() ? s.flushDeadline_.load() : kNever) - now;
            const int wait = static_cast<int>(std::clamp(left * 1000, 1.0, static_cast<double>(kPollMs)));
            Curl().multi_poll(multi, nullptr, 0, wait, nullptr);
        }
        if (done && result == CURLE_OK)
            Curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
        else
            answer.error = aborted ? "the exit deadline passed" : Curl().easy_strerror(result);
        Curl().multi_remove_handle(multi, easy);
        Curl().easy_cleanup(easy);
        Curl().slist_free_all(headers);
        if (answer.status == 0) answer.body.clear();
        return answer;
    }

    void NoteFailure(const Answer& a, const char* what) {
        ++failures;
        if (a.status == 401) {
            if (!unauthorisedLogged)
                Log(std::string("the collector refused the key or signature (401) for ") + what +
                    "; events stay queued");
            unauthorisedLogged = true;
            return;
        }
        if (!failureLogged)
            Log(std::string(what) + " failed (" +
                (a.status ? "HTTP " + std::to_string(a.status) : OneLine(a.error)) +
                "); events stay queued and are retried");
        failureLogged = true;
    }

    Outcome Init(double deadline) {
        Answer a = Post("init", s.config_.initBody, deadline);
        if (a.status == 200) {
            auto json = nlohmann::json::parse(a.body, nullptr, false);
            if (json.is_object() && json.contains("server_ts") && json["server_ts"].is_number()) {
                const auto serverTs = static_cast<std::int64_t>(json["server_ts"].get<double>());
                s.offset_ = serverTs - static_cast<std::int64_t>(std::time(nullptr));
                const bool enabled = !json.contains("enabled") || json["enabled"] != false;
                s.serviceEnabled_ = enabled;
                s.initDone_ = true;
                failures = 0;
                failureLogged = false;
                if (!enabled) Log("the service asked for no events this session (enabled: false)");
                return enabled ? Outcome::Progress : Outcome::Disabled;
            }
            a.status = 0;
            a.error = "init answer without server_ts";
        }
        NoteFailure(a, "init");
        return Outcome::Failed;
    }

    // One step: init, or one batch of the oldest rows.
    Outcome Attempt(double deadline) {
        if (!s.initDone_) return Init(deadline);
        if (!s.serviceEnabled_) return Outcome::Disabled;
        std::vector<QueuedEvent> rows = queue.Oldest(batchLimit);
        if (rows.empty()) return Outcome::Empty;

        std::vector<std::int64_t> ids, unreadable;
        nlohmann::json batch = nlohmann::json::array();
        for (auto& row : rows) {
            auto event = nlohmann::json::parse(row.body, nullptr, false);
            if (!event.is_object()) {
                unreadable.push_back(row.id);
                continue;
            }
            event["client_ts"] = row.clientTs + s.offset_.load();
            batch.push_back(std::move(event));
            ids.push_back(row.id);
        }
        if (!unreadable.empty()) {
            Log("dropped " + std::to_string(unreadable.size()) + " unreadable queued events");
            queue.Remove(unreadable);
        }
        if (ids.empty()) return Outcome::Progress;

        Answer a = Post("events", batch.dump(), deadline);
        switch (a.status) {
            case 200:
                queue.Remove(ids);
                queue.Checkpoint();
                failures = 0;
                failureLogged = false;
                batchLimit = std::min(std::max<std::size_t>(1, s.config_.maxBatchEvents), batchLimit * 2);
                return Outcome::Progress;
            case 400:
                Log("the collector rejected a batch of " + std::to_string(ids.size()) +
                    " events as invalid (400): " + OneLine(a.body) + "; the batch is dropped");
                queue.Remove(ids);
                return Outcome::Progress;
            case 413:
                if (ids.size() == 1) {
                    Log("the collector found a single event too large (413); it is dropped");
                    queue.Remove(ids);
                } else {
                    batchLimit = std::max<std::size_t>(1, ids.size() / 2);
                }
                return Outcome::Progress;
            default:
                NoteFailure(a, "sending events");
                return Outcome::Failed;
        }
    }

    // A queue that is busy or failing for a moment (a full disk, a lock held too long) is a failed
    // attempt like a network error: the rows stay and the next attempt comes after the back-off.
    Outcome GuardedAttempt(double deadline) {
        try {
            return Attempt(deadline);
        } catch (const QueueError& e) {
            ++failures;
            if (!queueFailureLogged) Log(std::string(e.what()) + "; retrying");
            queueFailureLogged = true;
            return Outcome::Failed;
        }
    }

    double Backoff() {
        const double base = s.config_.retryBaseSeconds * std::pow(2.0, std::min(failures - 1, 30));
        const double capped = std::min(s.config_.retryMaxSeconds, base);
        // Equal jitter: at least half the delay, so retries of many devices spread but never crowd.
        return capped * std::uniform_real_distribution<double>(0.5, 1.0)(rng);
    }

    void Loop() {
        double nextAttempt = Now(), lastHeartbeat = -kNever;
        bool idle = false;
        while (!s.stopping_.load()) {
            double now = Now();
            if (!s.config_.heartbeatKey.empty() && now - lastHeartbeat >= s.config_.heartbeatSeconds) {
                const std::string alive = std::to_string(std::time(nullptr));
                try {
                    queue.Transaction([&] { queue.Set(s.config_.heartbeatKey, alive); });
                } catch (const QueueError&) {
                    // A missed heartbeat only makes a killed session look a little shorter.
                }
                lastHeartbeat = now;
            }
            if (s.notified_.exchange(false) && idle) {
                idle = false;
                nextAttempt = now + s.config_.sendDelaySeconds;
            }
            if (now >= nextAttempt) {
                switch (GuardedAttempt(kNever)) {
                    case Outcome::Progress:
                        nextAttempt = Now();
                        break;
                    case Outcome::Empty:
                        idle = true;
                        nextAttempt = kNever;
                        break;
                    case Outcome::Failed:
                        nextAttempt = Now() + Backoff();
                        break;
                    case Outcome::Disabled:
                        nextAttempt = kNever;
                        break;
                }
                continue;
            }
            const double until = std::min(nextAttempt, lastHeartbeat + s.config_.heartbeatSeconds) - now;
            const int wait = static_cast<int>(std::clamp(until * 1000, 1.0, 1000.0 * 60));
            Curl().multi_poll(static_cast<CURLM*>(s.multi_.load()), nullptr, 0, wait, nullptr);
        }
        // One attempt at the exit: keep going while batches are taken, stop at the first failure.
        const double deadline = s.flushDeadline_.load();
        while (Now() < deadline)
            if (GuardedAttempt(deadline) != Outcome::Progress) break;
        queue.Checkpoint();
    }
};

Sender::Sender(SenderConfig config) : config_(std::move(config)) {
    thread_ = std::thread([this] { Run(); });
}

Sender::~Sender() {
    Stop(0);
    if (void* multi = multi_.load()) Curl().multi_cleanup(static_cast<CURLM*>(multi));
}

// Before the thread has made its multi handle there is nothing to wake: it looks at both flags
// after making it, before it first waits.
void Sender::Notify() {
    notified_ = true;
    if (void* multi = multi_.load()) Curl().multi_wakeup(static_cast<CURLM*>(multi));
}

void Sender::Stop(double flushSeconds) {
    if (!thread_.joinable()) return;
    flushDeadline_ = Now() + std::max(0.0, flushSeconds);
    stopping_ = true;
    if (void* multi = multi_.load()) Curl().multi_wakeup(static_cast<CURLM*>(multi));
    thread_.join();
}

void Sender::Run() {
    const CurlApi& curl = Curl();
    if (!curl.problem.empty()) {
        if (config_.log)
            config_.log("Analytics: " + curl.problem + "; nothing is sent, the events stay queued");
        return;
    }
    multi_ = curl.multi_init();
    try {
        Impl impl(*this);
        impl.Loop();
    } catch (const std::exception& e) {
        if (config_.log) config_.log(std::string("Analytics: the sender stopped: ") + e.what());
    }
}

}  // namespace Engine::Analytics

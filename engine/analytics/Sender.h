// Sender: the analytics client's own thread, which moves queued events to the collector.
//
// Why a thread and not libcurl's multi interface on the frame loop: the rows have to be read from
// and removed in the queue (disk), every body gzipped and signed (CPU), and libcurl's TLS handshake
// runs inside curl_multi_perform on whatever thread calls it. On the frame loop each of these is a
// wait a phone can stretch to many milliseconds. On its own thread none of it touches a frame. The
// hand-off is lock-free: the game thread commits rows to the queue (its own SQLite connection, WAL)
// and raises an atomic flag with curl_multi_wakeup; the thread never takes a lock the game thread
// waits on. The thread still drives its one transfer with the multi interface, so that a wake-up
// or the exit deadline cuts a stalled request short.
//
// Protocol: init once per session (retried with back-off until answered); `enabled: false` stops
// all sending for the session; `server_ts` gives the offset added to every client_ts. Then batches
// of the oldest rows: 200 removes them; 400 logs the service's reason once and removes them (they
// can never be accepted); 413 halves the batch and retries at once (a single event too large is
// dropped with a log line, or it would block the queue forever); 401, 5xx, timeouts and network
// failures keep the rows and retry after exponential back-off with jitter.
//
// Stop makes one bounded attempt to send what is queued (init first if it is still missing) and
// returns by the deadline; whatever is left stays in the queue for the next start.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace Engine::Analytics {

struct SenderConfig {
    std::string queuePath;
    std::string baseUrl, gameKey, secretKey;
    std::string initBody;  // the JSON object sent to init
    std::size_t maxBatchEvents = 100;
    double retryBaseSeconds = 2, retryMaxSeconds = 300;
    double requestTimeoutSeconds = 10;
    // After new events, wait this long for more before sending a batch.
    double sendDelaySeconds = 1;
    // The open session's last-alive time is written this often (the length of a killed session).
    double heartbeatSeconds = 5;
    // Thread-safe; called on the sender thread.
    std::function<void(std::string)> log;
    // The state key that gets the current Unix time at every heartbeat; empty: none.
    std::string heartbeatKey;
};

class Sender {
  public:
    explicit Sender(SenderConfig config);
    ~Sender();  // Stop(0) when not stopped yet
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    // Game thread: rows were committed. Never blocks.
    void Notify();
    // Game thread: one attempt of at most `flushSeconds` to send the queue, then the thread ends.
    void Stop(double flushSeconds);

    // Server time minus local time in seconds, once init has answered (tests, diagnostics).
    std::int64_t ServerOffset() const { return offset_.load(); }
    bool InitDone() const { return initDone_.load(); }
    bool ServiceEnabled() const { return serviceEnabled_.load(); }

  private:
    struct Impl;
    void Run();

    SenderConfig config_;
    std::atomic<void*> multi_{nullptr};  // CURLM*, made by the thread once it has opened libcurl
    std::atomic<bool> notified_{false}, stopping_{false};
    std::atomic<double> flushDeadline_{0};
    std::atomic<std::int64_t> offset_{0};
    std::atomic<bool> initDone_{false}, serviceEnabled_{true};
    std::thread thread_;
};

}  // namespace Engine::Analytics

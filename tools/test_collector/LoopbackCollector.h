// LoopbackCollector: a stand-in for the analytics service's collector API on 127.0.0.1, for tests
// and the tools/ soak scripts. It checks what a real collector checks (game key in the path,
// HMAC-SHA256 signature of the exact bytes received, gzip, JSON shape, the required fields of every
// event) and answers as the service does: 200, 400 with the reason, 401, 413. On request it fails:
// refuses connections, stalls, answers a fixed status, or drops the connection in the middle of
// its answer after having taken the events (what makes a client send a batch twice).
//
// It listens on loopback only and stops with its object (the standalone program also after a
// bounded time).
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackCollector {
  public:
    enum class Mode { Normal, Refuse, Stall, Status, DropMidAnswer };
    struct Behaviour {
        Mode mode = Mode::Normal;
        int status = 500;         // Status: the answer
        double stallSeconds = 5;  // Stall: wait this long, then answer normally
        int times = -1;           // how many requests get it; -1: all, then back to Normal
        bool eventsOnly = false;  // init is answered normally
    };
    struct Options {
        std::string gameKey = "testgamekey";
        std::string secretKey = "test-secret";
        int port = 0;  // 0: any free port
        bool enabled = true;
        long long serverTimeOffset = 0;      // server_ts = local time + this
        std::size_t maxBodyBytes = 1 << 20;  // larger gzipped bodies get 413
        // Called for every accepted event with the number of the request that brought it (from
        // the server's threads, one request at a time).
        std::function<void(const nlohmann::json&, int request)> onEvent;
    };

    explicit LoopbackCollector(Options options);
    ~LoopbackCollector();
    LoopbackCollector(const LoopbackCollector&) = delete;
    LoopbackCollector& operator=(const LoopbackCollector&) = delete;

    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const Options& GetOptions() const { return options_; }

    void SetBehaviour(Behaviour behaviour);
    // The `enabled` of the next init answers.
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // Gzipped bodies above this get 413.
    void SetMaxBodyBytes(std::size_t bytes) { maxBodyBytes_ = bytes; }

    std::vector<nlohmann::json> Events() const;
    std::vector<std::string> Rejections() const;  // reasons of the 400 answers
    int InitCount() const { return inits_.load(); }
    int RequestCount() const { return requests_.load(); }
    // The last accepted events body: as received (gzip) and decoded.
    std::string LastRawBody() const;
    std::string LastDecodedBody() const;
    std::string LastAuthorization() const;

  private:
    void Listen();
    void CloseListener();
    void AcceptLoop();
    void Serve(int socket);
    struct Request;
    struct Reply {
        int status;
        std::string body;
    };
    Reply Handle(const Request& request, bool accept);
    std::string Validate(const nlohmann::json& event) const;

    Options options_;
    int port_ = 0;
    std::atomic<int> listener_{-1};
    int wake_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    Behaviour behaviour_;
    std::vector<std::thread> workers_;
    std::vector<nlohmann::json> events_;
    std::vector<std::string> rejections_;
    std::string lastRaw_, lastDecoded_, lastAuthorization_;
    std::atomic<int> inits_{0}, requests_{0};
    std::atomic<bool> enabled_{true};
    std::atomic<std::size_t> maxBodyBytes_{1 << 20};
};

/*
 * Runs a small HTTP/1.1 server on the loopback address that checks analytics requests and keeps
 * the accepted events for its owner to read back. One acceptor thread polls the listening socket
 * and a wake pipe, and gives each connection its own thread, which reads one request, answers it
 * and closes. Handle decides the answer and Validate checks single events, while a Behaviour set
 * from outside can refuse, stall, fail or cut short the exchange. The mutex guards the current
 * behaviour, the recorded results and the list of worker threads; the destructor stops and joins
 * all threads.
 */
#include "tools/test_collector/LoopbackCollector.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <map>
#include <regex>
#include <stdexcept>

#include "engine/analytics/Wire.h"

namespace {

std::string Lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// send may take only part of the data, so the loop goes on from the first unsent byte.
// MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that would
// end the process.
bool SendAll(int socket, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 413:
            return "Payload Too Large";
        case 500:
            return "Internal Server Error";
        default:
            // A status set through Behaviour can be any number, so 503 goes out as "503 Status".
            return "Status";
    }
}

// Accepts lower-case version 4 UUIDs only: the third group must begin with 4 and the fourth with
// 8, 9, a or b.
const std::regex kUuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
// One to three names must follow the status: "Start:world1:level2" passes, "Start" alone does not.
const std::regex kProgression(
    "^(Start|Complete|Fail):[A-Za-z0-9 \\-_.()!?]{1,64}(:[A-Za-z0-9 \\-_.()!?]{1,64}){0,2}$");
const std::regex kDesign("^[A-Za-z0-9 \\-_.()!?]{1,64}(:[A-Za-z0-9 \\-_.()!?]{1,64}){0,4}$");

}  // namespace

struct LoopbackCollector::Request {
    std::string method, path, body;
    int number = 0;
    std::map<std::string, std::string> headers;  // lower-case names
};

// The pipe and the listener must exist before the thread starts, since AcceptLoop polls both from
// its first pass.
LoopbackCollector::LoopbackCollector(Options options) : options_(std::move(options)) {
    enabled_ = options_.enabled;
    maxBodyBytes_ = options_.maxBodyBytes;
    if (::pipe(wake_) != 0) throw std::runtime_error("collector: pipe failed");
    port_ = options_.port;
    Listen();
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackCollector::~LoopbackCollector() {
    stopping_ = true;
    // The byte ends the acceptor's poll at once instead of after its timeout. Once the acceptor is
    // joined, no new worker can be added, so the list taken below is complete.
    [[maybe_unused]] auto n = ::write(wake_[1], "x", 1);
    acceptor_.join();
    CloseListener();
    std::vector<std::thread> workers;
    {
        // The threads are moved out and joined without the lock, because a worker still in Serve
        // or Handle may need mutex_ to finish; joining under it would deadlock.
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& w : workers) w.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void LoopbackCollector::Listen() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Address reuse lets the port be bound again while connections closed on this side still
    // linger in TIME_WAIT.
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 64) != 0) {
        ::close(s);
        throw std::runtime_error("collector: cannot listen on 127.0.0.1:" + std::to_string(port_));
    }
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    // With port 0 the system picks a free one. Storing the real number here also makes a later
    // Listen, after Refuse, come back on the same port.
    port_ = ntohs(a.sin_port);
    listener_ = s;
}

void LoopbackCollector::CloseListener() {
    // The exchange hands the descriptor to one caller only, so a second call finds -1 and closes
    // nothing twice.
    int s = listener_.exchange(-1);
    if (s >= 0) ::close(s);
}

void LoopbackCollector::SetBehaviour(Behaviour behaviour) {
    const bool refuse = behaviour.mode == Mode::Refuse;
    {
        // Stored before the listener reopens, so the first connection accepted after a refusal
        // already meets the new behaviour.
        std::lock_guard lock(mutex_);
        behaviour_ = behaviour;
    }
    if (refuse) {
        CloseListener();
    } else if (listener_.load() < 0) {
        Listen();
    }
    // Wakes the acceptor so that it builds its poll set again from the current listener_ value.
    [[maybe_unused]] auto n = ::write(wake_[1], "x", 1);
}

void LoopbackCollector::AcceptLoop() {
    while (!stopping_) {
        // Read afresh on each pass, as SetBehaviour may have closed or replaced the listener.
        // While it is -1, only the pipe is polled.
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {listener_.load(), POLLIN, 0}};
        const int count = fds[1].fd >= 0 ? 2 : 1;
        if (::poll(fds, count, 200) <= 0) continue;
        if (fds[0].revents & POLLIN) {
            // The wake bytes must be drained, or poll would keep returning at once. One read
            // clears up to 64 of them.
            char buffer[64];
            [[maybe_unused]] auto n = ::read(wake_[0], buffer, sizeof buffer);
            continue;
        }
        if (count == 2 && (fds[1].revents & POLLIN)) {
            int c = ::accept(fds[1].fd, nullptr, nullptr);
            if (c < 0) continue;
            std::lock_guard lock(mutex_);
            // A finished thread stays in the list until the destructor joins it.
            workers_.emplace_back([this, c] { Serve(c); });
        }
    }
}

// Collects bytes until the headers and the whole announced body are in, then picks the behaviour,
// builds the reply and sends it. Each path that leaves the read loop early closes the socket
// without an answer.
void LoopbackCollector::Serve(int socket) {
    Request r;
    std::string data;
    char buffer[16384];
    std::size_t headerEnd = std::string::npos;
    std::size_t length = 0;
    // The limit covers the whole request, not the gap between two reads, so a slow trickle of
    // bytes does not extend it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
        if (headerEnd == std::string::npos) {
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                std::string head = data.substr(0, headerEnd);
                std::size_t lineEnd = head.find("\r\n");
                std::string first = head.substr(0, lineEnd);
                // For "POST /v2/k/init HTTP/1.1" the spaces are at 4 and 15, so the path is the 15
                // - 4 - 1 = 10 characters from index 5.
                std::size_t sp1 = first.find(' '), sp2 = first.find(' ', sp1 + 1);
                r.method = first.substr(0, sp1);
                r.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
                std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
                while (pos < head.size()) {
                    std::size_t end = head.find("\r\n", pos);
                    if (end == std::string::npos) end = head.size();
                    std::string line = head.substr(pos, end - pos);
                    std::size_t colon = line.find(':');
                    if (colon != std::string::npos) {
                        std::string value = line.substr(colon + 1);
                        value.erase(0, value.find_first_not_of(' '));
                        // Names are lower-cased so that lookups ignore the sender's spelling; a
                        // repeated header keeps its last value.
                        r.headers[Lower(line.substr(0, colon))] = value;
                    }
                    pos = end + 2;
                }
                length = r.headers.count("content-length") ? std::stoul(r.headers["content-length"]) : 0;
            }
        }
        // The 4 is the blank line's "\r\n\r\n". With headerEnd at 100 and a length of 20, reading
        // goes on until 124 bytes are in.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + length) break;
        pollfd p{socket, POLLIN, 0};
        if (stopping_ || std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 200) < 0) {
            ::close(socket);
            return;
        }
        // A hang-up also goes on to recv, which returns any bytes still waiting and then 0, ending
        // the loop.
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ::close(socket);
            return;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    r.body = data.substr(headerEnd + 4, length);
    // Counted only once the request is complete, so connections cut off earlier get no number.
    r.number = ++requests_;

    Behaviour b;
    {
        std::lock_guard lock(mutex_);
        const bool isEvents = r.path.size() >= 7 && r.path.compare(r.path.size() - 7, 7, "/events") == 0;
        // The copy is taken before the countdown, so the last counted request still gets the
        // behaviour. With times at 2, the second request brings it to 0 and restores the default;
        // a starting value of 0 never runs out. Requests spared by eventsOnly use up no turns.
        b = behaviour_;
        if (b.mode != Mode::Normal && (!b.eventsOnly || isEvents)) {
            if (behaviour_.times > 0 && --behaviour_.times == 0) behaviour_ = Behaviour{};
        } else {
            b = Behaviour{};
        }
    }
    // A stall only delays: the request is handled normally afterwards. Sleeping in 10 ms steps
    // lets the destructor cut it short.
    if (b.mode == Mode::Stall) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(b.stallSeconds);
        while (!stopping_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Status skips Handle, so nothing is checked or recorded. The other modes run it in full, so
    // with DropMidAnswer the events are stored although the client gets a broken answer.
    Reply reply = b.mode == Mode::Status ? Reply{b.status, "{\"error\":\"told to fail\"}"} : Handle(r, true);
    std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                         "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                         std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
    // The headers promise a body that never comes in full.
    if (b.mode == Mode::DropMidAnswer) answer = answer.substr(0, answer.size() - reply.body.size() / 2 - 1);
    // A dropped answer has lost half its body plus one byte, so at least one is missing. The
    // two-byte "{}" loses 2 / 2 + 1 = 2, leaving only headers that announce 2.
    SendAll(socket, answer);
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

// Checks run from the outside in: method, path, game key, signature, size, encoding, JSON, then
// content. The first failure decides the status.
LoopbackCollector::Reply LoopbackCollector::Handle(const Request& r, bool accept) {
    const std::string prefix = "/v2/" + options_.gameKey + "/";
    if (r.method != "POST") return {404, "{\"error\":\"POST only\"}"};
    if (r.path.rfind("/v2/", 0) != 0) return {404, "{\"error\":\"unknown path\"}"};
    if (r.path.rfind(prefix, 0) != 0) return {401, "{\"error\":\"unknown game key\"}"};
    const std::string endpoint = r.path.substr(prefix.size());
    auto auth = r.headers.find("authorization");
    // The signature covers the body as sent, so a compressed body is signed after compression.
    if (auth == r.headers.end() || auth->second != Engine::Analytics::SignBase64(options_.secretKey, r.body))
        return {401, "{\"error\":\"bad signature\"}"};
    // The limit applies to the bytes received, before any decompression.
    if (r.body.size() > maxBodyBytes_.load()) return {413, "{\"error\":\"too large\"}"};
    std::string json = r.body;
    auto encoding = r.headers.find("content-encoding");
    if (encoding != r.headers.end()) {
        if (Lower(encoding->second) != "gzip") return {400, "{\"error\":\"unknown content encoding\"}"};
        try {
            json = Engine::Analytics::Gunzip(r.body);
        } catch (const std::exception&) {
            std::lock_guard lock(mutex_);
            rejections_.push_back("body is not gzip");
            return {400, "{\"error\":\"body is not gzip\"}"};
        }
    }
    // Records the reason for Rejections() as well as answering 400. Failures of path, key,
    // signature or size are answered without being recorded.
    auto reject = [&](const std::string& reason) {
        std::lock_guard lock(mutex_);
        rejections_.push_back(reason);
        return Reply{400, nlohmann::json{{"error", reason}}.dump()};
    };
    // With exceptions turned off, broken JSON yields a discarded value instead of a throw.
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded()) return reject("body is not JSON");
    if (endpoint == "init") {
        for (const char* f : {"platform", "os_version", "sdk_version"})
            if (!parsed.is_object() || !parsed.contains(f) || !parsed[f].is_string())
                return reject(std::string("init: missing ") + f);
        ++inits_;
        return {200, nlohmann::json{{"enabled", enabled_.load()},
                                    {"server_ts",
                                     static_cast<long long>(std::time(nullptr)) + options_.serverTimeOffset},
                                    {"flags", nlohmann::json::array()}}
                         .dump()};
    }
    if (endpoint != "events") return {404, "{\"error\":\"unknown endpoint\"}"};
    if (!parsed.is_array()) return reject("events: expected a JSON array");
    // The whole batch is checked before anything is stored, so one bad event rejects all of them.
    // The index counts from 0: a bad third event reports "event 2".
    for (std::size_t i = 0; i < parsed.size(); ++i)
        if (std::string why = Validate(parsed[i]); !why.empty())
            return reject("event " + std::to_string(i) + ": " + why);
    if (accept) {
        std::lock_guard lock(mutex_);
        for (auto& e : parsed) {
            events_.push_back(e);
            // The callback runs on the connection's thread with mutex_ held, so a slow one holds
            // up other requests and readers.
            if (options_.onEvent) options_.onEvent(e, r.number);
        }
        lastRaw_ = r.body;
        lastDecoded_ = json;
        lastAuthorization_ = auth->second;
    }
    return {200, "{}"};
}

// Returns an empty string for a valid event, otherwise the first rule it breaks. Fields common to
// all categories come first, then those of its own category.
std::string LoopbackCollector::Validate(const nlohmann::json& e) const {
    if (!e.is_object()) return "not an object";
    auto isString = [&](const char* f) {
        return e.contains(f) && e[f].is_string() && !e[f].get<std::string>().empty();
    };
    auto isInt = [&](const char* f) { return e.contains(f) && e[f].is_number_integer(); };
    if (!isInt("v") || e["v"] != 2) return "v must be 2";
    for (const char* f : {"user_id", "sdk_version", "os_version", "manufacturer", "device", "platform",
                          "session_id", "category"})
        if (!isString(f)) return std::string("missing ") + f;
    if (!isInt("client_ts")) return "missing client_ts";
    // Uses the same shifted clock that init reports as server_ts, so a client must correct its
    // timestamps by that offset when it is large. The window is 31 days, or 2,678,400 seconds,
    // either way.
    const long long now = static_cast<long long>(std::time(nullptr)) + options_.serverTimeOffset;
    if (std::llabs(e["client_ts"].get<long long>() - now) > 31LL * 24 * 3600) return "client_ts out of range";
    if (e["sdk_version"] != "rest api v2") return "sdk_version must be rest api v2";
    if (!std::regex_match(e["session_id"].get<std::string>(), kUuid))
        return "session_id is not a lower-case UUID v4";
    if (!isInt("session_num") || e["session_num"].get<long long>() < 1)
        return "session_num must be at least 1";
    const std::string category = e["category"];
    if (category == "user") return "";
    if (category == "session_end")
        return isInt("length") && e["length"].get<long long>() >= 0 ? "" : "session_end needs length";
    if (category == "progression") {
        if (!isString("event_id") || !std::regex_match(e["event_id"].get<std::string>(), kProgression))
            return "progression event_id must be Start|Complete|Fail:name";
        // The pattern has already matched, so anything not beginning with "Start:" is a Complete
        // or a Fail.
        const bool ending = e["event_id"].get<std::string>().rfind("Start:", 0) != 0;
        if (ending && (!isInt("attempt_num") || e["attempt_num"].get<long long>() < 1))
            return "Complete and Fail need attempt_num";
        if (e.contains("score") && !e["score"].is_number_integer()) return "score must be an integer";
        return "";
    }
    if (category == "design") {
        if (!isString("event_id") || !std::regex_match(e["event_id"].get<std::string>(), kDesign))
            return "design event_id must be 1 to 5 parts joined with ':'";
        // The value is optional and may be a fraction, unlike a progression score, which must be
        // an integer.
        if (e.contains("value") && !e["value"].is_number()) return "value must be a number";
        return "";
    }
    return "unknown category " + category;
}

// This and the getters below return copies made under the lock, so the caller's result does not
// change as more requests arrive.
std::vector<nlohmann::json> LoopbackCollector::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}
std::vector<std::string> LoopbackCollector::Rejections() const {
    std::lock_guard lock(mutex_);
    return rejections_;
}
// The bytes of the last accepted events request as received, still compressed if they came that
// way; init and rejected requests leave it unchanged.
std::string LoopbackCollector::LastRawBody() const {
    std::lock_guard lock(mutex_);
    return lastRaw_;
}
std::string LoopbackCollector::LastDecodedBody() const {
    std::lock_guard lock(mutex_);
    return lastDecoded_;
}
std::string LoopbackCollector::LastAuthorization() const {
    std::lock_guard lock(mutex_);
    return lastAuthorization_;
}

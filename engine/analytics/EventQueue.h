// EventQueue: the durable queue of analytics events and the client's small persistent state (user
// id, session counter, the open session, attempt counts), one SQLite database in WAL mode.
//
// Two connections share the file, one per thread: the game thread's records events and state in
// short transactions; the sender thread's reads the oldest rows and removes the ones the service
// has answered for. A committed row is in the write-ahead log before Commit returns, so killing the
// process one instruction later loses nothing (synchronous=NORMAL: only a power cut can undo the
// last commits). The game thread's connection never checkpoints (no fsync on the game thread);
// the sender's does, between requests.
//
// Row ids are never reused (AUTOINCREMENT), so a sender removing the rows of a batch after the
// answer can never remove a newer row that took a dropped row's id.
//
// Every failure raises QueueError naming the file and SQLite's reason.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Engine::Analytics {

class QueueError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct QueuedEvent {
    std::int64_t id = 0;
    // Local Unix seconds at recording; the sender corrects it with the server-time offset.
    std::int64_t clientTs = 0;
    // The event's JSON object without client_ts.
    std::string body;
};

class EventQueue {
  public:
    enum class Role { Recorder, Sender };

    // Opens or creates the database at `path` (its directory must exist). A file that is not a
    // database is moved aside as `path.corrupt-<unix time>` and a new one started; `aside` then
    // holds the moved file's path.
    EventQueue(std::string path, Role role, std::string* aside = nullptr);
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Runs `work` in one write transaction, committed when `work` returns and rolled back when it
    // throws (the exception goes on).
    void Transaction(const std::function<void()>& work);

    // Inside a transaction:
    std::int64_t Insert(std::int64_t clientTs, std::string_view body);
    // Removes the oldest rows beyond `capacity`; returns how many went.
    std::size_t TrimTo(std::size_t capacity);
    std::optional<std::string> Get(std::string_view key);
    void Set(std::string_view key, std::string_view value);
    void Erase(std::string_view key);

    // The sender's side (each call its own transaction):
    std::vector<QueuedEvent> Oldest(std::size_t maxCount);
    void Remove(const std::vector<std::int64_t>& ids);
    std::size_t Count();
    void Checkpoint();

    const std::string& Path() const { return path_; }

    // Deletes the database with its WAL and shared-memory files; returns whether any existed.
    static bool DeleteFiles(const std::string& path);

  private:
    void Open();
    void Exec(const char* sql);
    sqlite3_stmt* Prepare(const char* sql);
    [[noreturn]] void Fail(std::string_view what, int rc);

    std::string path_;
    Role role_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
    int lastError_ = 0;
};

}  // namespace Engine::Analytics

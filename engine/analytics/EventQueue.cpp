#include "engine/analytics/EventQueue.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace Engine::Analytics {
namespace {

// A writer of the other thread holds the lock for a few row operations only; waiting longer than
// this means something is wrong with the file.
constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " client_ts INTEGER NOT NULL, body TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS state(key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// Owns a one-off statement, so it is finalized even when Fail throws halfway through a method.
struct Statement {
    sqlite3_stmt* s;
    ~Statement() { sqlite3_finalize(s); }
};

}  // namespace

EventQueue::EventQueue(std::string path, Role role, std::string* aside)
    : path_(std::move(path)), role_(role) {
    try {
        Open();
    } catch (const QueueError&) {
        // Only the game thread's connection decides about a damaged file (the sender opens after
        // it), and only a file that is not a database is moved: a busy or unwritable one is not ours
        // to replace.
        const int code = lastError_ & 0xFF;
        // The mask reduces an extended result code to its primary one: 267 & 0xFF is 11,
        // SQLITE_CORRUPT.
        if (role_ != Role::Recorder || (code != SQLITE_NOTADB && code != SQLITE_CORRUPT)) throw;
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
        const std::string moved = path_ + ".corrupt-" + std::to_string(std::time(nullptr));
        std::error_code ec;
        std::filesystem::rename(path_, moved, ec);
        // Rethrows the original open error, not the rename's.
        if (ec) throw;
        // The side files belong to the moved database; left here, they would sit beside the new
        // one under matching names.
        for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(path_ + suffix, ec);
        if (aside) *aside = moved;
        Open();
    }
}

// Statements go first, since sqlite3_close refuses a connection that still has some. Finalizing a
// null statement does nothing.
EventQueue::~EventQueue() {
    sqlite3_finalize(insert_);
    sqlite3_finalize(get_);
    sqlite3_finalize(set_);
    if (db_) sqlite3_close(db_);
}

void EventQueue::Open() {
    int rc = sqlite3_open_v2(path_.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) Fail("cannot open", rc);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    if (role_ == Role::Recorder) {
        Exec("PRAGMA wal_autocheckpoint=0");
        Exec(kSchema);
    }
    // Preparing compiles against the tables, so this fails if they do not exist yet.
    insert_ = Prepare("INSERT INTO events(client_ts, body) VALUES(?, ?)");
    get_ = Prepare("SELECT value FROM state WHERE key = ?");
    set_ = Prepare(
        "INSERT INTO state(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
}

void EventQueue::Fail(std::string_view what, int rc) {
    lastError_ = rc;
    // sqlite3_errmsg describes the connection's latest call, so Fail must run before anything else
    // uses db_.
    std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    throw QueueError("analytics queue " + path_ + ": " + std::string(what) + ": " + reason);
}

void EventQueue::Exec(const char* sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        lastError_ = rc;
        std::string reason = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw QueueError("analytics queue " + path_ + ": " + reason);
    }
}

sqlite3_stmt* EventQueue::Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
    if (rc != SQLITE_OK) Fail("cannot prepare a statement", rc);
    return s;
}

void EventQueue::Transaction(const std::function<void()>& work) {
    // IMMEDIATE takes the write lock up front, where the busy timeout applies; a transaction that
    // began by reading could be refused when it later tried to write. Transactions do not nest, so
    // `work` must not call Remove.
    Exec("BEGIN IMMEDIATE");
    try {
        work();
    } catch (...) {
        // The result is ignored because SQLite may have rolled back already, and the first
        // exception is the one to report.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    Exec("COMMIT");
}

std::int64_t EventQueue::Insert(std::int64_t clientTs, std::string_view body) {
    // Resetting before use also clears a previous failed step.
    sqlite3_reset(insert_);
    sqlite3_bind_int64(insert_, 1, clientTs);
    sqlite3_bind_text(insert_, 2, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(insert_);
    if (rc != SQLITE_DONE) Fail("cannot queue an event", rc);
    // The row id is kept per connection, so the other thread's work cannot change it.
    return sqlite3_last_insert_rowid(db_);
}

// With 1050 rows and a capacity of 1000, the 50 lowest ids go. Counting and deleting need one
// surrounding transaction, or rows removed by the sender in between would make this drop too many.
std::size_t EventQueue::TrimTo(std::size_t capacity) {
    const std::size_t count = Count();
    if (count <= capacity) return 0;
    Statement del{Prepare("DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT ?)")};
    sqlite3_bind_int64(del.s, 1, static_cast<sqlite3_int64>(count - capacity));
    const int rc = sqlite3_step(del.s);
    if (rc != SQLITE_DONE) Fail("cannot drop the oldest events", rc);
    return static_cast<std::size_t>(sqlite3_changes(db_));
}

std::optional<std::string> EventQueue::Get(std::string_view key) {
    sqlite3_reset(get_);
    sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(get_);
    // No row means the key is absent, which differs from a stored empty value.
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) Fail("cannot read the client state", rc);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get_, 0));
    std::string value(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(get_, 0)));
    // The text pointer dies with the reset, so the value is copied first. The reset ends the read,
    // which would otherwise stay open until the next Get.
    sqlite3_reset(get_);
    return value;
}

void EventQueue::Set(std::string_view key, std::string_view value) {
    sqlite3_reset(set_);
    sqlite3_bind_text(set_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(set_, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(set_);
    if (rc != SQLITE_DONE) Fail("cannot write the client state", rc);
}

void EventQueue::Erase(std::string_view key) {
    Statement del{Prepare("DELETE FROM state WHERE key = ?")};
    sqlite3_bind_text(del.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(del.s);
    if (rc != SQLITE_DONE) Fail("cannot write the client state", rc);
}

std::vector<QueuedEvent> EventQueue::Oldest(std::size_t maxCount) {
    Statement q{Prepare("SELECT id, client_ts, body FROM events ORDER BY id LIMIT ?")};
    sqlite3_bind_int64(q.s, 1, static_cast<sqlite3_int64>(maxCount));
    std::vector<QueuedEvent> out;
    int rc;
    while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
        QueuedEvent e;
        e.id = sqlite3_column_int64(q.s, 0);
        e.clientTs = sqlite3_column_int64(q.s, 1);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 2));
        e.body.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(q.s, 2)));
        out.push_back(std::move(e));
    }
    // The loop also ends on an error; then the rows read so far are discarded.
    if (rc != SQLITE_DONE) Fail("cannot read queued events", rc);
    return out;
}

void EventQueue::Remove(const std::vector<std::int64_t>& ids) {
    if (ids.empty()) return;
    // One transaction means one commit for the whole batch, and all rows go or none. An id already
    // trimmed matches nothing and is no error.
    Transaction([&] {
        Statement del{Prepare("DELETE FROM events WHERE id = ?")};
        for (std::int64_t id : ids) {
            sqlite3_reset(del.s);
            sqlite3_bind_int64(del.s, 1, id);
            const int rc = sqlite3_step(del.s);
            if (rc != SQLITE_DONE) Fail("cannot remove sent events", rc);
        }
    });
}

std::size_t EventQueue::Count() {
    Statement q{Prepare("SELECT count(*) FROM events")};
    const int rc = sqlite3_step(q.s);
    if (rc != SQLITE_ROW) Fail("cannot count queued events", rc);
    return static_cast<std::size_t>(sqlite3_column_int64(q.s, 0));
}

void EventQueue::Checkpoint() {
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // A passive checkpoint does not wait for readers or writers; pages it could not copy remain in
    // the log for a later one.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) Fail("cannot checkpoint", rc);
}

bool EventQueue::DeleteFiles(const std::string& path) {
    bool any = false;
    std::error_code ec;
    // The removal stands left of ||, so it runs for each suffix even after one has succeeded.
    for (const char* suffix : {"", "-wal", "-shm"}) any = std::filesystem::remove(path + suffix, ec) || any;
    return any;
}

}  // namespace Engine::Analytics

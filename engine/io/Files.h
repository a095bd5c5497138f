// The engine's file layer: where the game may keep data between runs, path helpers, whole-file reads
// and writes, and a crash-safe replace for files that must never be left half written (the save file).
//
// Every operation that touches the file system raises Engine::IoError on failure, carrying the path and
// the OS error text. Paths are UTF-8 strings with '/' separators. Main thread only, like the rest of
// the engine.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/IoError.h"

namespace Engine::Files {

// --- Persistent data directory ---------------------------------------------------------------------

// The per-application directory for data that outlives a run, without a trailing separator. By default
// the platform's preference path for organisation and application "OfficeHours" (created by the
// platform on first use); after SetPersistentDataPath, the directory given there.
std::string PersistentDataPath();

// Redirects PersistentDataPath (the --data-dir flag, tests). The directory and its parents are created
// if missing; a relative path is made absolute against the current directory now, so that a later
// change of directory does not move the game's data. An empty path restores the platform default.
void SetPersistentDataPath(std::string_view directory);

// The directory the running executable is in, without a trailing separator (the platform's base
// path); empty when the platform cannot tell. Shipped data is found relative to it, so an installed
// or unpacked game runs from any directory.
std::string BasePath();

// --- Path helpers (pure string operations; nothing is looked up on disk) ---------------------------

// Joins two path parts with one separator. An empty part yields the other; an absolute `b` wins.
std::string Combine(std::string_view a, std::string_view b);

// The part before the last separator: "a/b/c.txt" -> "a/b", "c.txt" -> "", "/c.txt" -> "/".
std::string GetDirectoryName(std::string_view path);

// The part after the last separator: "a/b/c.txt" -> "c.txt".
std::string GetFileName(std::string_view path);

// The file name's extension from its last dot, dot included: "a/data.bin" -> ".bin". Empty when the
// name has no dot or ends in one; a dot in a directory name does not count.
std::string GetExtension(std::string_view path);

// --- Queries and directory work --------------------------------------------------------------------

// Whether anything (file, directory, ...) exists at `path`, following symbolic links.
bool Exists(std::string_view path);
bool IsFile(std::string_view path);
bool IsDirectory(std::string_view path);

// Creates the directory and any missing parents. An existing directory is fine; an existing
// non-directory in the way is an error.
void CreateDirectory(std::string_view path);

// Removes a file or an empty directory. Returns whether something was removed: a missing path is not
// an error, so "delete if it exists" is one call.
bool Delete(std::string_view path);

// Renames `from` to `to`, replacing a file already at `to`. Both must be on the same file system.
void Move(std::string_view from, std::string_view to);

// --- Whole-file reads and writes --------------------------------------------------------------------

// The file's bytes exactly as stored: no newline translation, no byte-order-mark handling, embedded
// zero bytes kept. Text is UTF-8 by convention; it is not validated here.
std::string ReadAllText(std::string_view path);
std::vector<std::uint8_t> ReadAllBytes(std::string_view path);

// Creates or truncates the file and writes the content. Not crash-safe: a crash mid-write can leave a
// short file. Use ReplaceFileAtomically for data that must survive.
void WriteAllText(std::string_view path, std::string_view text);
void WriteAllBytes(std::string_view path, std::span<const std::uint8_t> bytes);

// Replaces the file at `path` so that after a crash or power loss at any moment the path holds either
// the complete old content or the complete new content, never a mix or a torn file. The content goes
// to a temporary file in the same directory, is flushed to disk, renamed over the target, and the
// directory entry is flushed too. On failure the temporary file is removed and the old file is left as
// it was. The directory must exist. An existing target keeps its permission bits.
void ReplaceFileAtomically(std::string_view path, std::span<const std::uint8_t> bytes);
void ReplaceFileAtomically(std::string_view path, std::string_view text);

// Removes the temporary files ReplaceFileAtomically left beside `path` when its process was killed in
// the middle of a replace (those of processes that no longer run). Returns how many it removed; a
// directory it cannot read removes nothing.
int RemoveStaleTemporaries(std::string_view path);

// --- Keeping files ----------------------------------------------------------------------------------

// What changes whenever anything writes a file, and does not when its bytes decay on the medium.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // modification time, nanoseconds since the epoch
    // A replace by rename brings a new inode, so two writes within one tick of the file system's
    // clock still differ.
    std::uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the regular file at `path`; none when there is no such file.
std::optional<FileStamp> StampOf(std::string_view path);

// Makes the current content of `path` also available at `copyPath` (which must not exist) without
// touching `path`: a hard link where the file system has them (atomic, needs no space), else a
// crash-safe copy. A later replace of `path` leaves the copy as it was.
void KeepCopy(std::string_view path, std::string_view copyPath);

}  // namespace Engine::Files

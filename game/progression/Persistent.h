// Persistent: the save file's conversions and file work. The record is always JSON text first; a
// development build stores that text as a .json file, a release build wraps it in an MS-NRBF stream
// (the text as the stream's one string) and stores that as a .bin file.
//
// Beside the file ("<file>" below is data.bin or data.json) the game keeps:
//   - "<file>.bak": the previous save, copied there before each write when the file still holds an
//     intact record (a damaged file never replaces a good backup);
//   - "<file>.digest": the CRC-32, size and modification time of the bytes the game last wrote, so
//     that damage on the medium (bytes changed with no write: same size and time, other sum) can be
//     told from a legitimate edit (a hand-edited JSON file in a development build, a file made by
//     office-hours-save or written by a .NET peer), which comes with a new time stamp;
//   - "<file>.corrupt-YYYYMMDD-HHMMSS": a file the game could not use, kept aside, never deleted.
// Every write replaces its file crash-safely, so a file is always either its old or its new content.
//
// The recovery rule (LoadWithRecovery, used by the game at every start):
//   The main file is used when it holds an intact record: readable, every member the game writes
//   present with the right kind of value, and not changed on the medium since the game wrote it.
//   Whenever it yields no usable record instead (missing, empty, JSON null, unreadable, a stream
//   whose root is not a string, a record that lost members the game always writes, a member of the
//   wrong kind, damage on the medium) while the backup holds an intact record, the backup's record
//   is loaded AND written back as the main file at once (crash-safely), and the damaged file is kept
//   aside. Without an intact backup, a readable record keeps every good member and loads the others
//   at their defaults (one log line naming them, the original kept aside, the repaired record
//   written back); anything else starts from a fresh record (an unreadable file kept aside, one log
//   line). A true first start (neither file there) is the only fresh record that comes silently.
//   A file from outside the game (no digest of ours beside it) may leave members out: they load at
//   their defaults, as the format allows.
//   Temporary files of writes that were killed half-way are removed at the same time.
//
// The plain readers (LoadFile and friends) report an unreadable file with SaveFileError instead, for
// tools that must not touch the file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/progression/SaveFileData.h"

// A save file (or save text) that does not hold a readable record: not JSON, not a well-formed
// stream, or a member of the wrong kind. The message names the file, the field and what was expected.
class SaveFileError : public std::runtime_error {
  public:
    SaveFileError(std::string file, const std::string& message);
    const std::string& File() const { return file_; }

  private:
    std::string file_;
};

class Persistent {
  public:
    Persistent() = delete;

    static constexpr std::string_view binExtension = ".bin";
    static constexpr std::string_view jsonExtension = ".json";

    // Compact JSON, members in declared order, every member written (an empty list as []).
    static std::string DataToJson(const SaveFileData& data);
    // None for absent or empty text; a fresh record for the JSON literal null; otherwise the record
    // read by member name (unknown members ignored, missing ones left at their defaults). Throws
    // SaveFileError naming `source` when the text is not a JSON object of the record's form.
    static std::optional<SaveFileData> JsonToData(const std::optional<std::string>& json,
                                                  std::string_view source = "save data");

    // Creates the file's directory when missing, keeps the backup, then replaces the file whole and
    // notes its digest. Only a failure of the file itself raises Engine::IoError; trouble with the
    // backup or the digest is logged and never stops the file.
    static void JsonToJsonFile(std::string_view json, const std::string& path);
    // The file's whole text, or the empty string when there is no file.
    static std::string JsonFileToJson(const std::string& path);
    // As JsonToJsonFile, with the text wrapped in an MS-NRBF stream.
    static void JsonToBinFile(std::string_view json, const std::string& path);
    // The empty string for a missing or empty file; the root string of the stream; none when the root
    // is another kind of object. Throws SaveFileError for a truncated or malformed stream. Bytes after
    // the stream's end record are ignored.
    static std::optional<std::string> BinFileToJson(const std::string& path);

    static void SaveJson(const SaveFileData& data, const std::string& filePath);
    static void SaveBin(const SaveFileData& data, const std::string& filePath);
    static std::optional<SaveFileData> LoadJsonFile(const std::string& filePath);
    static std::optional<SaveFileData> LoadBinFile(const std::string& filePath);
    // By the file name's extension, exactly ".bin" or ".json" (case-sensitive); any other extension is
    // an Engine::ArgumentError "File extension must be .json or .bin." for parameter "filePath".
    static std::optional<SaveFileData> LoadFile(const std::string& filePath);
    // Deletes the file when it exists.
    static void RemoveFile(const std::string& filePath);

    // Where the last good save of `filePath` is kept, and the digest of the game's last write.
    static std::string BackupPath(const std::string& filePath);
    static std::string DigestPath(const std::string& filePath);

    // Writes the record to `filePath` (.json or .bin by extension) as the game saves. Throws
    // Engine::IoError when the file itself could not be written (the old file is then unchanged);
    // returns the problems with the backup or the digest, which did not stop the write.
    static std::vector<std::string> WriteRecord(const SaveFileData& data, const std::string& filePath);

    // What the whole content of a .bin or .json file holds for the game, never throwing: the record
    // (members of the wrong kind at their defaults), whether it is intact, and if not, why.
    struct Reading {
        std::optional<SaveFileData> record;
        bool intact = false;
        std::string problem;
    };
    static Reading ReadBytes(std::span<const std::uint8_t> bytes, bool binary, const std::string& source);

    struct Recovered {
        SaveFileData record;
        // Set when the record could not be written back after a recovery (the reason, in a few
        // words): it is then only in memory until the next successful save.
        std::optional<std::string> unsavedReason;
    };
    // The record of `filePath` (.json or .bin) for the game, by the recovery rule above, with one log
    // line per file kept aside or repaired. Never throws for bad content or a failing file system.
    static Recovered LoadWithRecovery(const std::string& filePath);

  private:
    static constexpr std::string_view extensionException = "File extension must be .json or .bin.";
};

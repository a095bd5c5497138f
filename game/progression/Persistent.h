// Persistent: the save file's conversions and file work. The record is always JSON text first; a
// development build stores that text as a .json file, a release build wraps it in an MS-NRBF stream
// (the text as the stream's one string) and stores that as a .bin file.
//
// Beyond the plain conversions it keeps the player's progress safe:
//   - every write replaces the file crash-safely, so a file is always either the old or the new save;
//   - before each write the current file, when it still reads as a record, is kept beside it as
//     "<file>.bak";
//   - LoadWithRecovery, used by the game, never gives up on an unreadable file: it moves the file
//     aside under a dated name ("<file>.corrupt-YYYYMMDD-HHMMSS"), logs one line naming it, and
//     continues from the backup, or from a fresh record when there is none.
// The plain readers (LoadFile and friends) report an unreadable file with SaveFileError instead, for
// tools that must not touch the file.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

    // Creates the file's directory when missing, keeps the backup, then replaces the file whole.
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

    // Where the last good save of `filePath` is kept.
    static std::string BackupPath(const std::string& filePath);
    // The record of `filePath` (.json or .bin) for the game: a missing or empty file gives a fresh
    // record; an unreadable one is moved aside and replaced by its backup's record (or a fresh one),
    // with one log line per file moved. Never throws for bad content; file-system failures still
    // raise Engine::IoError.
    static SaveFileData LoadWithRecovery(const std::string& filePath);

  private:
    static constexpr std::string_view extensionException = "File extension must be .json or .bin.";
    static void WriteKeepingBackup(const std::string& path, std::string_view bytes, bool binary);
};

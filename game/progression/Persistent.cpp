/*
 * Keeps the save record on disk as JSON text, either plain or as the string root of an NRBF
 * stream, with the file extension choosing the form. Every write goes through a backup step and an
 * atomic replacement, then notes a digest (CRC-32 and file stamp) beside the file. Strict loading
 * throws SaveFileError on bad content; LoadWithRecovery instead examines the file against its
 * digest and falls back to the backup, to the members that can still be read, and last to a fresh
 * record. The digest has to be written after the file, because it records the stamp the
 * replacement left.
 */
#include "game/progression/Persistent.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <span>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Nrbf.h"
#include "engine/reflect/ReadContext.h"

namespace Files = Engine::Files;
namespace fs = std::filesystem;

namespace {

// Built once, on first use. Writing and both ways of reading share this list, so the member names
// cannot drift apart.
const Engine::FieldList& RecordFields() {
    static const Engine::FieldList fields = Engine::FieldsOf<SaveFileData>();
    return fields;
}

// Reads a file of either kind without the extension rule (backups end in ".bak").
std::optional<SaveFileData> LoadAs(const std::string& path, bool binary) {
    // A missing or empty file comes back as empty text, which JsonToData turns into no record
    // rather than an error.
    if (binary) return Persistent::JsonToData(Persistent::BinFileToJson(path), path);
    return Persistent::JsonToData(Persistent::JsonFileToJson(path), path);
}

bool IsBinaryPath(const std::string& path) {
    return Files::GetExtension(path) == Persistent::binExtension;
}

std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

// A free name beside `path` for keeping it aside, never the name of an earlier one.
std::string AsideName(const std::string& path) {
    // The time has a resolution of one second, so a second file kept aside within it needs a
    // number: the plain name is tried first, then the endings "-2", "-3" and so on. symlink_status
    // does not follow links, so a link whose target is gone still counts as a taken name.
    std::string aside = path + ".corrupt-" + TimeStamp();
    std::string candidate = aside;
    std::error_code ec;
    for (int n = 2; fs::symlink_status(candidate, ec).type() != fs::file_type::not_found; ++n)
        candidate = aside + "-" + std::to_string(n);
    return candidate;
}

void EnsureDirectoryOf(const std::string& path) {
    // A path without a directory part has nothing to create.
    std::string directory = Files::GetDirectoryName(path);
    if (!directory.empty() && !Files::IsDirectory(directory)) Files::CreateDirectory(directory);
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    // The separator goes in front of each part once there is text before it: "a" and "b" with ", "
    // give "a, b", and an empty list gives an empty string.
    for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
    return out;
}

// --- The digest of the game's last write ------------------------------------------------------------

struct Digest {
    // CRC-32 of the bytes the game handed over for writing; the stamp is that of the file just
    // after the write.
    std::uint32_t crc = 0;
    Files::FileStamp stamp;
};

std::uint32_t Crc(std::span<const std::uint8_t> bytes) {
    // With a null buffer, zlib returns the starting value for a running checksum; each piece below
    // continues from the last result, so the split does not change the outcome.
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt; feed large inputs in pieces.
    while (!bytes.empty()) {
        const std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
        crc = crc32(crc, bytes.data(), static_cast<uInt>(piece));
        bytes = bytes.subspan(piece);
    }
    return static_cast<std::uint32_t>(crc);
}

// A missing, unreadable or malformed digest gives nullopt, which only switches the check off; it
// never makes the save file itself count as damaged.
std::optional<Digest> ReadDigest(const std::string& digestPath) {
    std::string text;
    try {
        if (!Files::IsFile(digestPath)) return std::nullopt;
        text = Files::ReadAllText(digestPath);
    } catch (const Engine::IoError&) {
        return std::nullopt;
    }
    Digest d;
    // These types match the sscanf conversions exactly; the values are copied into the stamp's own
    // types afterwards.
    unsigned long long size = 0, inode = 0;
    long long modified = 0;
    unsigned crc = 0;
    if (std::sscanf(text.c_str(), "crc32 %8x size %llu modified %lld inode %llu", &crc, &size, &modified,
                    &inode) != 4)
        return std::nullopt;  // not ours, or torn: as if there were none
    d.crc = crc;
    d.stamp.size = size;
    d.stamp.modifiedNs = modified;
    d.stamp.inode = inode;
    return d;
}

void WriteDigest(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Must run after the file has been replaced, or the stamp would describe the previous file.
    // The CRC is taken from the bytes in memory, not read back, so a fault in storing them shows
    // at the next Examine.
    std::optional<Files::FileStamp> stamp = Files::StampOf(path);
    if (!stamp) throw Engine::IoError("note the digest of", path, "the file is gone");
    // With 64-bit values the line takes at most 98 characters, so it is never cut. The format must
    // stay in step with the sscanf in ReadDigest.
    char line[160];
    std::snprintf(line, sizeof line, "crc32 %08x size %llu modified %lld inode %llu\n",
                  static_cast<unsigned>(Crc(bytes)), static_cast<unsigned long long>(stamp->size),
                  static_cast<long long>(stamp->modifiedNs), static_cast<unsigned long long>(stamp->inode));
    Files::ReplaceFileAtomically(Persistent::DigestPath(path), std::string_view(line));
}

// --- What a file holds -------------------------------------------------------------------------------

enum class Verdict {
    Absent,      // nothing at the path
    NoRecord,    // something, but no record can be had from it
    Incomplete,  // a record, with members missing or of the wrong kind (at their defaults)
    Intact,      // a record with every member the game writes
};

// The result of Examine. A record is present only for Incomplete and Intact, and the problem text
// is set only for NoRecord and Incomplete.
struct Examined {
    Verdict verdict = Verdict::Absent;
    std::optional<SaveFileData> record;
    std::string problem;       // why it is not intact, to follow "Save file <path> "
    bool empty = false;        // a zero-length file
    bool onlyMissing = false;  // Incomplete with every present member good
    bool hasDigest = false;    // the game has written this file before
    bool isDirectory = false;
};

// The record in `text`, member by member: a member of the wrong kind stays at its default and is
// named in `wrong`, the others keep their values.
void ReadMembers(const std::string& text, const std::string& file, Examined& x) {
    Engine::Json parsed;
    try {
        parsed = Engine::Json::parse(text);
    } catch (const Engine::Json::exception& e) {
        x.verdict = Verdict::NoRecord;
        x.problem = std::string("is not valid JSON (") + e.what() + ")";
        return;
    }
    if (!parsed.is_object()) {
        x.verdict = Verdict::NoRecord;
        x.problem = std::string("holds ") + Engine::JsonKind(parsed) + " instead of a save record";
        return;
    }
    SaveFileData record;
    std::vector<std::string> wrong, missing;
    // Walks the known fields, not the members of the file, so extra members in the file are
    // ignored.
    for (const Engine::FieldInfo& field : RecordFields()) {
        auto member = parsed.find(field.name);
        if (member == parsed.end()) {
            missing.push_back(field.name);
            continue;
        }
        // Each field is read into a copy: if the read throws halfway, the copy is dropped and the
        // fields gathered so far stay untouched.
        SaveFileData attempt = record;
        try {
            Engine::ReadContext ctx(file, /*strict=*/false);
            field.read(&attempt, *member, ctx);
            record = std::move(attempt);
        } catch (const Engine::ContentError& e) {
            // The error may name a more exact place than the whole field; the field's name serves
            // when it names none.
            std::string where = e.Field().empty() ? field.name : e.Field();
            wrong.push_back("\"" + where + "\": " + e.Problem());
        }
    }
    x.record = std::move(record);
    if (wrong.empty() && missing.empty()) {
        x.verdict = Verdict::Intact;
        return;
    }
    x.verdict = Verdict::Incomplete;
    // LoadWithRecovery accepts a file that merely lacks members if it has no digest, but not one
    // with members of the wrong kind.
    x.onlyMissing = wrong.empty();
    std::vector<std::string> parts;
    if (!wrong.empty()) parts.push_back("has members of the wrong kind (" + Join(wrong, "; ") + ")");
    if (!missing.empty()) parts.push_back("lacks the members " + Join(missing, ", "));
    // With both kinds of trouble the text reads "has members of the wrong kind (...) and lacks the
    // members a, b".
    x.problem = Join(parts, " and ");
}

// The record in a whole file's bytes, into `x` (which starts as NoRecord).
void Decode(std::span<const std::uint8_t> bytes, bool binary, const std::string& path, Examined& x) {
    // The early returns set only the problem text and rely on the caller having set the verdict to
    // NoRecord.
    std::string text;
    if (binary) {
        std::optional<std::string> root;
        try {
            root = Engine::Nrbf::ReadStringRoot(bytes, path);
        } catch (const Engine::NrbfError& e) {
            x.problem = std::string("is not a well-formed stream (") + e.what() + ")";
            return;
        }
        if (!root) {
            x.problem = "holds a stream whose root object is not a string";
            return;
        }
        text = std::move(*root);
    } else {
        text.assign(bytes.begin(), bytes.end());
    }
    ReadMembers(text, path, x);
}

// Judges a file without changing it, and reports read errors in the result instead of throwing
// them. The tests go from cheap to costly: presence, folder, readability, emptiness, digest, and
// only then the content.
Examined Examine(const std::string& path, bool binary, bool useDigest) {
    Examined x;
    std::error_code ec;
    // The link itself is looked at, not its target, so a dangling link is something at the path
    // and not Absent.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || status.type() == fs::file_type::not_found) return x;
    x.verdict = Verdict::NoRecord;
    if (fs::is_directory(path, ec)) {
        x.isDirectory = true;
        x.problem = "is a folder, not a file";
        return x;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = Files::ReadAllBytes(path);
    } catch (const Engine::IoError& e) {
        x.problem = "cannot be read (" + e.Reason() + ")";
        return x;
    }
    if (bytes.empty()) {
        // Flagged separately because LoadWithRecovery treats an empty file much like a missing
        // one: it holds nothing worth keeping aside.
        x.empty = true;
        x.problem = "is empty";
        return x;
    }
    if (useDigest) {
        // Comes before decoding, so altered bytes are refused even if they would still parse. If
        // the stamp differs as well, something wrote the file after the game did, and the content
        // is judged on its own.
        if (std::optional<Digest> digest = ReadDigest(Persistent::DigestPath(path))) {
            x.hasDigest = true;
            // Other bytes under the very stamp the game's write left: nothing wrote the file since, so
            // the storage changed it.
            if (Crc(bytes) != digest->crc && Files::StampOf(path) == digest->stamp) {
                x.problem = "changed on the storage since the game wrote it (its CRC-32 no longer matches)";
                return x;
            }
        }
    }
    Decode(bytes, binary, path, x);
    return x;
}

// Replaces the file and notes its digest; the digest's trouble is returned, never thrown.
std::vector<std::string> WriteMain(const std::string& path, std::span<const std::uint8_t> bytes) {
    // A failure here leaves as an exception, before any digest is written. If the game stops
    // between the two writes, the older digest remains, but its stamp does not match the new file,
    // so Examine does not take the new bytes for damage.
    Files::ReplaceFileAtomically(path, bytes);
    std::vector<std::string> problems;
    try {
        WriteDigest(path, bytes);
    } catch (const Engine::IoError& e) {
        problems.push_back("the digest " + Persistent::DigestPath(path) + " could not be written (" +
                           e.Summary() + ")");
    }
    return problems;
}

std::vector<std::string> WriteKeepingBackup(const std::string& path, std::span<const std::uint8_t> bytes,
                                            bool binary) {
    // The old file has to be examined and copied before WriteMain replaces it. After saving A and
    // then B, the file holds B and the backup holds A. Trouble with the backup is only reported
    // and does not stop the save.
    EnsureDirectoryOf(path);
    std::vector<std::string> problems;
    const std::string backup = Persistent::BackupPath(path);
    try {
        // Only an intact record becomes the backup: a damaged file must not replace a good one.
        if (Examine(path, binary, /*useDigest=*/true).verdict == Verdict::Intact)
            Files::ReplaceFileAtomically(backup, Files::ReadAllBytes(path));
    } catch (const Engine::IoError& e) {
        problems.push_back("the backup " + backup + " could not be written (" + e.Summary() + ")");
    }
    // An IoError from replacing the main file passes through to the caller; the list returned
    // holds only lesser trouble from a save that did succeed.
    for (std::string& p : WriteMain(path, bytes)) problems.push_back(std::move(p));
    return problems;
}

std::vector<std::uint8_t> FileBytes(const SaveFileData& data, bool binary) {
    std::string json = Persistent::DataToJson(data);
    if (binary) return Engine::Nrbf::WriteStringRoot(json);
    return {json.begin(), json.end()};
}

// Call it only after the write has returned: the text says "Saved", which holds because a failed
// main write throws first.
void LogProblems(const std::string& path, const std::vector<std::string>& problems) {
    for (const std::string& p : problems) Engine::Log::Info("Saved " + path + ", but " + p);
}

}  // namespace

SaveFileError::SaveFileError(std::string file, const std::string& message)
    : std::runtime_error(message), file_(std::move(file)) {}

std::string Persistent::DataToJson(const SaveFileData& data) {
    Engine::Json out = Engine::Json::object();
    Engine::WriteFieldList(RecordFields(), &data, out);
    return out.dump();
}

// Strict reading, unlike ReadMembers: a single bad member rejects the whole record. No text or
// empty text gives nullopt, a JSON null gives a record at its defaults, and anything else that is
// not an object throws SaveFileError.
std::optional<SaveFileData> Persistent::JsonToData(const std::optional<std::string>& json,
                                                   std::string_view source) {
    if (!json || json->empty()) return std::nullopt;
    const std::string file(source);
    Engine::Json parsed;
    try {
        parsed = Engine::Json::parse(*json);
    } catch (const Engine::Json::exception& e) {
        throw SaveFileError(file, file + ": not valid JSON: " + e.what());
    }
    SaveFileData record;
    if (parsed.is_null()) return record;
    if (!parsed.is_object())
        throw SaveFileError(
            file, file + ": expected a JSON object of save data, found " + Engine::JsonKind(parsed));
    try {
        Engine::ReadContext ctx(file, /*strict=*/false);
        Engine::ReadFieldList(RecordFields(), &record, parsed, ctx);
    } catch (const Engine::ContentError& e) {
        throw SaveFileError(file, e.what());
    }
    return record;
}

// The text is written as it stands, without being parsed, so the caller answers for its content.
void Persistent::JsonToJsonFile(std::string_view json, const std::string& path) {
    LogProblems(path, WriteKeepingBackup(path, Bytes(json), /*binary=*/false));
}

std::string Persistent::JsonFileToJson(const std::string& path) {
    // Empty text stands for a missing file, the same as in BinFileToJson.
    if (!Files::Exists(path)) return {};
    return Files::ReadAllText(path);
}

void Persistent::JsonToBinFile(std::string_view json, const std::string& path) {
    std::vector<std::uint8_t> stream = Engine::Nrbf::WriteStringRoot(json);
    LogProblems(path, WriteKeepingBackup(path, stream, /*binary=*/true));
}

// Empty text means the file is missing or has no bytes; nullopt means the stream is sound but its
// root is not a string. JsonToData turns both into no record.
std::optional<std::string> Persistent::BinFileToJson(const std::string& path) {
    if (!Files::Exists(path)) return std::string();
    std::vector<std::uint8_t> bytes = Files::ReadAllBytes(path);
    if (bytes.empty()) return std::string();
    try {
        return Engine::Nrbf::ReadStringRoot(bytes, path);
    } catch (const Engine::NrbfError& e) {
        throw SaveFileError(path, e.what());
    }
}

void Persistent::SaveJson(const SaveFileData& data, const std::string& filePath) {
    JsonToJsonFile(DataToJson(data), filePath);
}

void Persistent::SaveBin(const SaveFileData& data, const std::string& filePath) {
    JsonToBinFile(DataToJson(data), filePath);
}

std::optional<SaveFileData> Persistent::LoadJsonFile(const std::string& filePath) {
    return LoadAs(filePath, false);
}

std::optional<SaveFileData> Persistent::LoadBinFile(const std::string& filePath) {
    return LoadAs(filePath, true);
}

// Any extension other than the two known ones throws before the file is touched.
std::optional<SaveFileData> Persistent::LoadFile(const std::string& filePath) {
    std::string extension = Files::GetExtension(filePath);
    if (extension == binExtension) return LoadBinFile(filePath);
    if (extension == jsonExtension) return LoadJsonFile(filePath);
    throw Engine::ArgumentError(std::string(extensionException), "filePath");
}

// Removes just the named file. The backup and the digest stay, so a later LoadWithRecovery can
// still load from the backup.
void Persistent::RemoveFile(const std::string& filePath) {
    if (Files::Exists(filePath)) Files::Delete(filePath);
}

// The suffix is added after the full name, so "save.json" becomes "save.json.bak" and its
// extension no longer tells the format. That is why Examine takes the format as a parameter.
std::string Persistent::BackupPath(const std::string& filePath) {
    return filePath + ".bak";
}

std::string Persistent::DigestPath(const std::string& filePath) {
    return filePath + ".digest";
}

// Returns trouble with the backup or digest for the caller to handle, where SaveJson and SaveBin
// log it. A failed write of the file itself throws.
std::vector<std::string> Persistent::WriteRecord(const SaveFileData& data, const std::string& filePath) {
    const bool binary = IsBinaryPath(filePath);
    if (!binary && Files::GetExtension(filePath) != jsonExtension)
        throw Engine::ArgumentError(std::string(extensionException), "filePath");
    return WriteKeepingBackup(filePath, FileBytes(data, binary), binary);
}

Persistent::Reading Persistent::ReadBytes(std::span<const std::uint8_t> bytes, bool binary,
                                          const std::string& source) {
    Examined x;
    // Decode expects this starting verdict and raises it only when it gets a record.
    x.verdict = Verdict::NoRecord;
    if (bytes.empty())
        x.problem = "is empty";
    else
        Decode(bytes, binary, source, x);
    // A record can be present while the intact flag is false; its unreadable or missing members
    // are then at their defaults.
    return {x.record, x.verdict == Verdict::Intact, x.problem};
}

// Tries the sources in order: an intact main file, an outside file that only lacks members, an
// intact backup, the readable members of the main file, then a fresh record. Damaged content does
// not throw; it is logged, and unsavedReason tells the caller when the recovered record did not
// reach the disk.
Persistent::Recovered Persistent::LoadWithRecovery(const std::string& filePath) {
    const bool binary = IsBinaryPath(filePath);
    if (!binary && Files::GetExtension(filePath) != jsonExtension)
        throw Engine::ArgumentError(std::string(extensionException), "filePath");
    const std::string backup = BackupPath(filePath);
    // These are the files that get replaced atomically; leftovers of interrupted replacements go
    // before anything is examined.
    for (const std::string& p : {filePath, backup, DigestPath(filePath)}) Files::RemoveStaleTemporaries(p);

    const Examined main = Examine(filePath, binary, /*useDigest=*/true);
    if (main.verdict == Verdict::Intact) return {*main.record, std::nullopt};
    // A file from outside the game may leave members out; the format allows it.
    if (main.verdict == Verdict::Incomplete && main.onlyMissing && !main.hasDigest)
        return {*main.record, std::nullopt};

    // The digest describes the main file only, so the backup is judged by its content alone.
    const Examined old = Examine(backup, binary, /*useDigest=*/false);
    // A true first start, or an empty file with nothing to recover: nothing to say.
    if ((main.verdict == Verdict::Absent || main.empty) && old.verdict == Verdict::Absent) return {};

    const std::string what = main.verdict == Verdict::Absent ? "is missing" : main.problem;
    // The message grows with each step below and is logged once, on the way out.
    std::string line = "Save file " + filePath + " " + what;
    Recovered result;
    // Keeps the main file aside: moved when its record comes from elsewhere, linked or copied when
    // the repaired record will replace it (so that it stays in place until then). False when that
    // failed, and the file must then not be replaced.
    auto keepAside = [&](bool move) {
        // With nothing worth keeping, the file may be replaced straight away.
        if (main.verdict == Verdict::Absent || main.empty) return true;
        const std::string aside = AsideName(filePath);
        try {
            if (move || main.isDirectory)
                Files::Move(filePath, aside);
            else
                Files::KeepCopy(filePath, aside);
        } catch (const Engine::IoError& e) {
            line += "; it could not be kept aside (" + e.Summary() + ")";
            result.unsavedReason = e.Summary();
            return false;
        }
        line += "; kept it as " + aside;
        return true;
    };
    // Uses WriteMain and not WriteKeepingBackup, so the backup stays as it is during a repair. The
    // record must already be in result, which the lambda captures by reference.
    auto writeBack = [&] {
        try {
            LogProblems(filePath, WriteMain(filePath, FileBytes(result.record, binary)));
            line += " and wrote it back";
        } catch (const Engine::IoError& e) {
            line += ", but could not write it back (" + e.Summary() + ")";
            result.unsavedReason = e.Summary();
        }
    };

    if (old.verdict == Verdict::Intact) {
        result.record = *old.record;
        const bool kept = keepAside(/*move=*/true);
        line += "; loaded the backup " + backup;
        // If the damaged file could not be kept, it is left in place; the backup's record is still
        // returned, with unsavedReason set.
        if (kept) writeBack();
        Engine::Log::Info(line);
        return result;
    }
    if (old.verdict != Verdict::Absent) {
        // A backup without an intact record is of no use any more, but it is not thrown away.
        std::string backupLine = "Save file backup " + backup + " " + old.problem;
        try {
            const std::string aside = AsideName(backup);
            Files::Move(backup, aside);
            backupLine += "; moved it to " + aside;
        } catch (const Engine::IoError& e) {
            // Only noted: a backup that cannot be moved does not stop the load.
            backupLine += "; it could not be moved aside (" + e.Summary() + ")";
        }
        Engine::Log::Info(backupLine);
    }
    // Reached without an intact backup. An intact main file has returned already, so this record
    // is incomplete: for instance, one member of the wrong kind is at its default while the others
    // keep their values.
    if (main.record) {
        result.record = *main.record;
        line += "; loaded its other members, the others at their defaults";
        // Keeps a copy so that the path holds the old file until the atomic replacement; a stop in
        // between still leaves its readable members for the next start.
        if (keepAside(/*move=*/false)) writeBack();
        Engine::Log::Info(line);
        return result;
    }
    if (main.verdict != Verdict::Absent && !main.empty) {
        // Moved, not copied, since no record is written back here and the damaged file would
        // otherwise be found again at the next start.
        keepAside(/*move=*/true);
        result.unsavedReason.reset();  // nothing to save: the fresh record is written with the first save
    }
    // The record in result was never assigned on this way, so it still has its defaults.
    Engine::Log::Info(line + "; started from a fresh record");
    return result;
}

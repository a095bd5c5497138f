#include "game/progression/Persistent.h"

#include <ctime>
#include <span>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Nrbf.h"
#include "engine/reflect/ReadContext.h"

namespace Files = Engine::Files;

namespace {

const Engine::FieldList& RecordFields() {
    static const Engine::FieldList fields = Engine::FieldsOf<SaveFileData>();
    return fields;
}

// Reads a file of either kind without the extension rule (backups end in ".bak").
std::optional<SaveFileData> LoadAs(const std::string& path, bool binary) {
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

// Moves an unreadable file out of the way, never over an earlier one, and returns its new path.
std::string MoveAside(const std::string& path) {
    std::string aside = path + ".corrupt-" + TimeStamp();
    std::string candidate = aside;
    for (int n = 2; Files::Exists(candidate); ++n) candidate = aside + "-" + std::to_string(n);
    Files::Move(path, candidate);
    return candidate;
}

void EnsureDirectoryOf(const std::string& path) {
    std::string directory = Files::GetDirectoryName(path);
    if (!directory.empty() && !Files::IsDirectory(directory)) Files::CreateDirectory(directory);
}

}  // namespace

SaveFileError::SaveFileError(std::string file, const std::string& message)
    : std::runtime_error(message), file_(std::move(file)) {}

std::string Persistent::DataToJson(const SaveFileData& data) {
    Engine::Json out = Engine::Json::object();
    Engine::WriteFieldList(RecordFields(), &data, out);
    return out.dump();
}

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

void Persistent::WriteKeepingBackup(const std::string& path, std::string_view bytes, bool binary) {
    EnsureDirectoryOf(path);
    if (Files::IsFile(path)) {
        // Only a file that still reads becomes the backup: a damaged one must not replace a good one.
        bool good = false;
        try {
            good = LoadAs(path, binary).has_value();
        } catch (const SaveFileError&) {
        }
        if (good) Files::ReplaceFileAtomically(BackupPath(path), Files::ReadAllText(path));
    }
    Files::ReplaceFileAtomically(path, bytes);
}

void Persistent::JsonToJsonFile(std::string_view json, const std::string& path) {
    WriteKeepingBackup(path, json, /*binary=*/false);
}

std::string Persistent::JsonFileToJson(const std::string& path) {
    if (!Files::Exists(path)) return {};
    return Files::ReadAllText(path);
}

void Persistent::JsonToBinFile(std::string_view json, const std::string& path) {
    std::vector<std::uint8_t> stream = Engine::Nrbf::WriteStringRoot(json);
    WriteKeepingBackup(path, std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()),
                       /*binary=*/true);
}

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

std::optional<SaveFileData> Persistent::LoadFile(const std::string& filePath) {
    std::string extension = Files::GetExtension(filePath);
    if (extension == binExtension) return LoadBinFile(filePath);
    if (extension == jsonExtension) return LoadJsonFile(filePath);
    throw Engine::ArgumentError(std::string(extensionException), "filePath");
}

void Persistent::RemoveFile(const std::string& filePath) {
    if (Files::Exists(filePath)) Files::Delete(filePath);
}

std::string Persistent::BackupPath(const std::string& filePath) {
    return filePath + ".bak";
}

SaveFileData Persistent::LoadWithRecovery(const std::string& filePath) {
    const bool binary = IsBinaryPath(filePath);
    if (!binary && Files::GetExtension(filePath) != jsonExtension)
        throw Engine::ArgumentError(std::string(extensionException), "filePath");
    try {
        return LoadAs(filePath, binary).value_or(SaveFileData{});
    } catch (const SaveFileError& e) {
        std::string aside = MoveAside(filePath);
        std::string backup = BackupPath(filePath);
        if (Files::IsFile(backup)) {
            try {
                if (auto record = LoadAs(backup, binary)) {
                    Engine::Log::Info(std::string("Save file unreadable (") + e.what() + "); moved it to " +
                                      aside + " and loaded the backup " + backup);
                    return *record;
                }
            } catch (const SaveFileError& backupError) {
                std::string backupAside = MoveAside(backup);
                Engine::Log::Info(std::string("Save file backup unreadable (") + backupError.what() +
                                  "); moved it to " + backupAside);
            }
        }
        Engine::Log::Info(std::string("Save file unreadable (") + e.what() + "); moved it to " + aside +
                          " and started from a fresh record");
        return SaveFileData{};
    }
}

#include "game/progression/SaveGameSystem.h"

#include <memory>
#include <set>

#include "engine/core/Build.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/io/Files.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/core/EventBus.h"
#include "game/progression/Persistent.h"
#include "game/progression/SaveFailed.h"
#include "game/progression/SaveGameLoaded.h"

namespace {

// What has been said about failing writes in this run, across reloads of the core scene: a failure
// is logged when it starts (or its reason changes), once more when saving works again, and each
// backup or digest problem once.
struct FailureLog {
    std::optional<std::string> failing;
    std::set<std::string> problemsSaid;
};

FailureLog& Said() {
    static FailureLog said;
    return said;
}

}  // namespace

void SaveGameSystem::Describe(Engine::Fields<SaveGameSystem>& f) {
    f("data", &SaveGameSystem::data);
}

SaveFileData& SaveGameSystem::Data() {
    return *Instance().Record();
}
void SaveGameSystem::Save() {
    Instance().SaveInstance();
}
void SaveGameSystem::Load() {
    Instance().LoadInstance();
}
void SaveGameSystem::Reset() {
    Instance().ResetInstance();
}

std::string SaveGameSystem::BinFileName() {
    return std::string(fileName) + std::string(Persistent::binExtension);
}
std::string SaveGameSystem::JsonFileName() {
    return std::string(fileName) + std::string(Persistent::jsonExtension);
}
std::string SaveGameSystem::Directory() {
    return Engine::Files::Combine(Engine::Files::PersistentDataPath(), subPath);
}
std::string SaveGameSystem::BinFilePath() {
    return Engine::Files::Combine(Directory(), BinFileName());
}
std::string SaveGameSystem::JsonFilePath() {
    return Engine::Files::Combine(Directory(), JsonFileName());
}

std::string SaveGameSystem::FilePath() const {
    return Engine::Build::IsDevelopment() ? JsonFilePath() : BinFilePath();
}

std::optional<std::int32_t>& SaveGameSystem::StageOverride() {
    static std::optional<std::int32_t> stage;
    return stage;
}

void SaveGameSystem::OverrideStage(std::optional<std::int32_t> stage) {
    StageOverride() = stage;
}

const std::shared_ptr<SaveFileData>& SaveGameSystem::Record() {
    if (!record_) record_ = std::make_shared<SaveFileData>(data);
    return record_;
}

void SaveGameSystem::Failed(const std::string& reason, const std::string& detail, bool tell) {
    pending_ = true;
    FailureLog& said = Said();
    if (said.failing != reason) {
        Engine::Log::Info("Progress could not be saved: " + reason + " (" + detail +
                          "); it is kept in memory and saved at the next change or at exit");
        said.failing = reason;
    }
    // At exit the bus may already be gone; the log line is then all there is.
    if (tell && Engine::Runtime::TryCurrent() && Engine::FindFirstObjectByType<EventBus>())
        EventBus::Send(std::make_shared<SaveFailed>(reason));
}

void SaveGameSystem::SaveInstance() {
    const std::string path = FilePath();
    StageOverride().reset();
    std::vector<std::string> problems;
    try {
        problems = Persistent::WriteRecord(*Record(), path);
    } catch (const Engine::IoError& e) {
        Failed(e.Summary(), e.what(), /*tell=*/true);
        return;
    } catch (const std::exception& e) {
        Failed("an unexpected error", e.what(), /*tell=*/true);
        return;
    }
    pending_ = false;
    FailureLog& said = Said();
    if (said.failing) {
        Engine::Log::Info("Progress saved again to " + path + " after a failed write");
        said.failing.reset();
    }
    for (const std::string& p : problems)
        if (said.problemsSaid.insert(p).second) Engine::Log::Info("Saved " + path + ", but " + p);
}

void SaveGameSystem::LoadInstance() {
    const std::string path = FilePath();
    Persistent::Recovered loaded;
    try {
        loaded = Persistent::LoadWithRecovery(path);
    } catch (const std::exception& e) {
        // The recovery never gives up on content; this is the platform refusing even to look.
        Engine::Log::Info("Save file " + path + " could not be examined (" + e.what() +
                          "); starting from a fresh record");
    }
    SaveFileData& record = loaded.record;
    if (record.currentStage < 0) {
        // The stage divides into level and variation; a negative one would index before the list.
        Engine::Log::Info("Save file " + path + " holds stage " + std::to_string(record.currentStage) +
                          "; starting from stage 0");
        record.currentStage = 0;
    }
    if (StageOverride()) record.currentStage = *StageOverride();
    // Assigned into the same object: whoever holds the record keeps holding the one in use.
    *Record() = std::move(record);
    pending_ = false;
    if (loaded.unsavedReason)
        Failed(*loaded.unsavedReason, "the recovered record of " + path, /*tell=*/false);
}

void SaveGameSystem::ResetInstance() {
    for (const std::string& path : {JsonFilePath(), BinFilePath()}) {
        for (const std::string& file : {path, Persistent::BackupPath(path), Persistent::DigestPath(path)}) {
            try {
                Persistent::RemoveFile(file);
            } catch (const Engine::IoError& e) {
                Engine::Log::Info(std::string("Save reset: ") + e.what());
            }
        }
    }
    StageOverride().reset();
    LoadInstance();
}

void SaveGameSystem::Start() {
    LoadInstance();
    EventBus::Send(std::make_shared<SaveGameLoaded>(Record()));
    if (pending_ && Said().failing) EventBus::Send(std::make_shared<SaveFailed>(*Said().failing));
}

void SaveGameSystem::OnDestroy() {
    // At exit and at every reload: the last chance for a record whose write failed.
    if (pending_) SaveInstance();
}

#include "game/progression/SaveGameSystem.h"

#include <memory>

#include "engine/core/Build.h"
#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/reflect/TypeRegistry.h"
#include "game/core/EventBus.h"
#include "game/progression/Persistent.h"
#include "game/progression/SaveGameLoaded.h"

OH_REGISTER_COMPONENT(SaveGameSystem);

void SaveGameSystem::Describe(Engine::Fields<SaveGameSystem>& f) {
    f("data", &SaveGameSystem::data);
}

SaveFileData& SaveGameSystem::Data() {
    return Instance().data;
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

std::optional<std::int32_t>& SaveGameSystem::StageOverride() {
    static std::optional<std::int32_t> stage;
    return stage;
}

void SaveGameSystem::OverrideStage(std::optional<std::int32_t> stage) {
    StageOverride() = stage;
}

void SaveGameSystem::SaveInstance() {
    if (Engine::Build::IsDevelopment())
        Persistent::SaveJson(data, JsonFilePath());
    else
        Persistent::SaveBin(data, BinFilePath());
    StageOverride().reset();
}

void SaveGameSystem::LoadInstance() {
    const std::string path = Engine::Build::IsDevelopment() ? JsonFilePath() : BinFilePath();
    SaveFileData record = Persistent::LoadWithRecovery(path);
    if (record.currentStage < 0) {
        // The stage divides into level and variation; a negative one would index before the list.
        Engine::Log::Info("Save file " + path + " holds stage " + std::to_string(record.currentStage) +
                          "; starting from stage 0");
        record.currentStage = 0;
    }
    if (StageOverride()) record.currentStage = *StageOverride();
    // Assigned into the same object: whoever holds Data() keeps holding the record in use.
    data = std::move(record);
}

void SaveGameSystem::ResetInstance() {
    for (const std::string& path : {JsonFilePath(), BinFilePath()}) {
        Persistent::RemoveFile(path);
        Persistent::RemoveFile(Persistent::BackupPath(path));
    }
    StageOverride().reset();
    LoadInstance();
}

void SaveGameSystem::Start() {
    LoadInstance();
    EventBus::Send(std::make_shared<SaveGameLoaded>(data));
}

// SaveGameSystem: the core-scene keeper of the save record. Before the first frame it reads the save
// file of the running build kind (JSON in a development build, MS-NRBF binary otherwise) and announces
// the record with SaveGameLoaded; afterwards the other systems change Data() in place and call Save().
//
// The files live in "<persistent data directory>/Persistent": data.json and data.bin. Each build kind
// only ever touches its own file. An unreadable file is moved aside and the last good save is used
// instead (see Persistent::LoadWithRecovery).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/reflect/Fields.h"
#include "game/core/SceneSingleton.h"
#include "game/progression/SaveFileData.h"

class SaveGameSystem : public SceneSingleton<SaveGameSystem> {
  public:
    static constexpr const char* fileName = "data";
    static constexpr const char* subPath = "Persistent";

    // The record in use. Until the file has been read it is the record authored in the scene.
    SaveFileData data;

    static void Describe(Engine::Fields<SaveGameSystem>& f);

    // --- class-wide operations, on Instance()
    static SaveFileData& Data();
    static void Save();
    static void Load();
    // Deletes both files (and their backups) and loads again, which yields a fresh record.
    static void Reset();

    static std::string BinFileName();
    static std::string JsonFileName();
    static std::string Directory();
    static std::string BinFilePath();
    static std::string JsonFilePath();

    // Writes `data` to the file of the running build kind, whole.
    void SaveInstance();
    // Replaces `data` by the file's record (fresh when there is none). Sends nothing.
    void LoadInstance();
    void ResetInstance();

    // Makes every load use `stage` as currentStage until the game's own next save or a reset (the
    // runner's --stage flag): the jump is written to disk only together with real progress.
    static void OverrideStage(std::optional<std::int32_t> stage);

    void Start() override;

  private:
    static std::optional<std::int32_t>& StageOverride();
};

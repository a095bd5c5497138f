// SaveGameSystem: the core-scene keeper of the save record. Before the first frame it reads the save
// file of the running build kind (JSON in a development build, MS-NRBF binary otherwise) and announces
// the record with SaveGameLoaded; afterwards the other systems change Data() in place and call Save().
//
// The files live in "<persistent data directory>/Persistent": data.json and data.bin. Each build kind
// only ever touches its own file. A damaged file is recovered by the rule of Persistent (the backup
// written back, the damaged file kept aside).
//
// A write that fails never ends the game: the record stays in memory, the failure is logged once with
// its reason, SaveFailed tells the notice on screen, and the save is tried again at the next change
// and when the system goes away (at exit, and at every reload of the core scene).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/reflect/Fields.h"
#include "game/core/SceneSingleton.h"
#include "game/progression/SaveFileData.h"

class SaveGameSystem : public SceneSingleton<SaveGameSystem> {
  public:
    static constexpr const char* fileName = "data";
    static constexpr const char* subPath = "Persistent";

    // Authored: the record in use until the file has been read, which replaces it.
    SaveFileData data;

    static void Describe(Engine::Fields<SaveGameSystem>& f);

    // --- class-wide operations, on Instance()
    // The record in use (shared with SaveGameLoaded).
    static SaveFileData& Data();
    static void Save();
    static void Load();
    // Deletes both files (with their backups and digests) and loads again, which yields a fresh record.
    static void Reset();

    static std::string BinFileName();
    static std::string JsonFileName();
    static std::string Directory();
    static std::string BinFilePath();
    static std::string JsonFilePath();

    // The record in use, shared.
    const std::shared_ptr<SaveFileData>& Record();
    // Writes the record to the file of the running build kind, whole. A failure is kept for a retry.
    void SaveInstance();
    // Replaces the record's content by the file's (fresh when there is none). Sends nothing.
    void LoadInstance();
    void ResetInstance();
    // Whether the record in memory is newer than the file (a write failed and waits for its retry).
    bool SavePending() const { return pending_; }

    // Makes every load use `stage` as currentStage until the game's own next save or a reset (the
    // runner's --stage flag): the jump is written to disk only together with real progress.
    static void OverrideStage(std::optional<std::int32_t> stage);

    void Start() override;
    void OnDestroy() override;

  private:
    static std::optional<std::int32_t>& StageOverride();
    std::string FilePath() const;
    void Failed(const std::string& reason, const std::string& detail, bool tell);

    std::shared_ptr<SaveFileData> record_;
    bool pending_ = false;
};

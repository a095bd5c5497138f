// save-crash-driver: the game's save path (the core scene's SaveGameSystem on a bus, as at every start)
// in a loop, for the crash harness (tools/crash_harness.sh), which kills it at random moments and
// inside each file call of a save, then starts it again to check what a player would find.
//
//   save-crash-driver run DATA_DIR JOURNAL [SAVES]
//       starts (recovery included), then saves the records of stage+1, stage+2, ... (SAVES of them,
//       or until killed), noting "writing N" before and "wrote N" after each save in JOURNAL
//       (flushed to disk, outside the save directory)
//   save-crash-driver check DATA_DIR
//       starts as the game does and prints "stage N record R main M temps T": R 1 when the record
//       is exactly the one saved for its stage (or the fresh one), M 1 when the main file now loads to it
//       (or, on a true first start, is absent), T the temporary files left in the save directory
// OH_DRIVER_DEVELOPMENT=1 uses the development build's JSON file instead of the binary one.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Build.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/io/Files.h"
#include "game/core/EventBus.h"
#include "game/progression/Persistent.h"
#include "game/progression/SaveGameSystem.h"

namespace {

// Every stage has its own record, so that a mix of two saves shows.
SaveFileData RecordFor(std::int32_t stage) {
    SaveFileData d;
    d.currentStage = stage;
    d.currencies = {stage * 3, stage % 7, 1000 - stage % 1000};
    for (int bit = 0; bit < 6; ++bit) d.unlockedItems.push_back((stage >> bit) & 1);
    if (stage > 0) d.equippedItems = {stage % 4};
    d.cosmeticsOnboardingShown = stage % 2 == 1;
    return d;
}

void Note(int journal, const std::string& line) {
    std::string text = line + "\n";
    if (::write(journal, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::fsync(journal) != 0) {
        std::perror("journal");
        std::exit(2);
    }
}

struct Core {
    Engine::Runtime runtime;
    Core() {
        Engine::Scene& scene = runtime.CreateScene("Core");
        Engine::GameObject::Create("EventBus", &scene)->AddComponent<EventBus>();
        Engine::GameObject::Create("SaveGameSystem", &scene)->AddComponent<SaveGameSystem>();
        runtime.Tick(1.0f / 60);  // Start: the file is read
    }
};

int Run(const std::string& journalPath, long saves) {
    int journal = ::open(journalPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (journal < 0) {
        std::perror(journalPath.c_str());
        return 2;
    }
    Core core;
    const std::int32_t start = SaveGameSystem::Data().currentStage;
    Note(journal, "start " + std::to_string(start));
    for (long i = 1; saves == 0 || i <= saves; ++i) {
        const auto stage = static_cast<std::int32_t>(start + i);
        Note(journal, "writing " + std::to_string(stage));
        SaveGameSystem::Data() = RecordFor(stage);
        SaveGameSystem::Save();
        Note(journal,
             (SaveGameSystem::Instance().SavePending() ? "failed " : "wrote ") + std::to_string(stage));
    }
    return 0;
}

int Check() {
    Core core;
    const SaveFileData record = SaveGameSystem::Data();
    const std::string main =
        Engine::Build::IsDevelopment() ? SaveGameSystem::JsonFilePath() : SaveGameSystem::BinFilePath();
    bool mainOk = false;
    try {
        if (Engine::Files::Exists(main))
            mainOk = Persistent::LoadFile(main) == record;
        else
            mainOk = record == SaveFileData{};
    } catch (const std::exception&) {
    }
    int temps = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(SaveGameSystem::Directory(), ec))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) ++temps;
    // Before the first save has finished, the only record is the fresh one.
    const bool exact = record == RecordFor(record.currentStage) || record == SaveFileData{};
    std::printf("stage %d record %d main %d temps %d\n", record.currentStage, exact ? 1 : 0, mainOk ? 1 : 0,
                temps);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: save-crash-driver run DATA_DIR JOURNAL [SAVES] | check DATA_DIR\n");
        return 2;
    }
    const std::string mode = argv[1];
    Engine::Files::SetPersistentDataPath(argv[2]);
    const char* development = std::getenv("OH_DRIVER_DEVELOPMENT");
    Engine::Build::SetDevelopment(development && std::string(development) == "1");
    // The recovery's lines go to stderr, which the harness keeps for a failed check.
    Engine::Log::SetSink([](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    });
    if (mode == "run" && argc >= 4) return Run(argv[3], argc >= 5 ? std::atol(argv[4]) : 0);
    if (mode == "check") return Check();
    std::fprintf(stderr, "save-crash-driver: unknown mode %s\n", mode.c_str());
    return 2;
}

// Test helper: a real run into the whack-a-slacker level, headless: the core scene booted at the
// stage that plays the level in a given variation, the work button pressed, frames stepped until
// the level's timer runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/Modules.h"
#include "engine/core/Build.h"
#include "engine/core/Runtime.h"
#include "engine/io/Files.h"
#include "engine/reflect/Content.h"
#include "game/minigames/whack_a_slacker/WhackASlackerGame.h"
#include "game/minigames/whack_a_slacker/WhackASlackerGameView.h"
#include "game/progression/SaveGameSystem.h"
#include "game/shell/MainUIPrototype.h"
#include "tests/e2e/LevelList.h"

namespace e2e {

inline constexpr float kFrame = 1.0f / 60;

// A save folder of its own, removed at the end.
struct ScratchData {
    std::filesystem::path dir;
    explicit ScratchData(const std::string& name) {
        dir = std::filesystem::temp_directory_path() / ("oh-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        Engine::Files::SetPersistentDataPath(dir.string());
        Engine::Build::SetDevelopment(false);
    }
    ~ScratchData() {
        SaveGameSystem::OverrideStage(std::nullopt);
        Engine::Files::SetPersistentDataPath("");
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

// Boots the core scene in `runtime` and starts work; returns the level's game once its scene has
// loaded (null if it never does). `tick` steps one frame (so callers can render or pace it).
template <class Tick>
WhackASlackerGame* EnterWhackLevel(Engine::Runtime& runtime, std::int32_t variation, Tick tick) {
    SaveGameSystem::OverrideStage(LevelList::StageOf("WhackASlacker", variation));
    RegisterGameModules();
    Engine::Content::Install(runtime);
    runtime.LoadScene("scenes/Core.json", Engine::LoadSceneMode::Single);
    MainUIPrototype* menu = nullptr;
    for (int frame = 0; frame < 120 && !menu; ++frame) {
        tick();
        menu = Engine::FindFirstObjectByType<MainUIPrototype>();
    }
    if (!menu) return nullptr;
    tick();
    menu->StartMiniGame();
    for (int frame = 0; frame < 600; ++frame) {
        tick();
        if (auto* game = Engine::FindFirstObjectByType<WhackASlackerGame>()) return game;
    }
    return nullptr;
}

}  // namespace e2e

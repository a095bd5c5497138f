// Test helper: the stage that plays a given level. The core scene's level list grows as levels
// are added and a stage plays levels[stage mod count], so tests look their level up in the real
// list instead of assuming a stage.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace e2e {

// The levels listed by LevelSystem in content/scenes/Core.json.
inline nlohmann::json CoreLevelList() {
    std::ifstream in(std::string(OH_SOURCE_DIR) + "/content/scenes/Core.json");
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json core = nlohmann::json::parse(text.str(), nullptr, true, /*ignore_comments=*/true);
    for (const auto& object : core.at("objects"))
        for (const auto& component : object.value("components", nlohmann::json::array()))
            if (component.value("type", "") == "LevelSystem") return component.at("levels");
    throw std::runtime_error("Core.json has no LevelSystem with levels");
}

// The stage playing `scenePath` (e.g. "scenes/levels/WhackASlacker.json") in `variation`.
inline std::int32_t StageOf(const std::string& scenePath, std::int32_t variation = 0) {
    nlohmann::json levels = CoreLevelList();
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (levels[i].value("scenePath", "") == scenePath)
            return variation * static_cast<std::int32_t>(levels.size()) + static_cast<std::int32_t>(i);
    throw std::runtime_error(scenePath + " is not in Core.json's level list");
}

inline constexpr const char* kWhackLevel = "scenes/levels/WhackASlacker.json";

}  // namespace e2e

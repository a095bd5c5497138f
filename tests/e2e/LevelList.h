// Where a level sits in the real level list (the core scene's LevelSystem.levels). Stage N plays
// levels[N mod count], so an end-to-end test picks its level's stage from here rather than
// assuming which level a stage plays.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/reflect/Content.h"

namespace LevelList {

inline Engine::Json Levels() {
    Engine::Json core = Engine::Content::ReadJsonFile(Engine::Content::Resolve("scenes/Core.json"));
    for (const auto& object : core["objects"])
        for (const auto& component : object.value("components", Engine::Json::array()))
            if (component.value("type", "") == "LevelSystem") return component["levels"];
    ADD_FAILURE() << "scenes/Core.json has no LevelSystem";
    return Engine::Json::array();
}

inline std::int32_t Count() {
    return static_cast<std::int32_t>(Levels().size());
}

// The index of the level scene named `name` ("WhackASlacker"); -1 (and a test failure) if absent.
inline std::int32_t IndexOf(const std::string& name) {
    const Engine::Json levels = Levels();
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (levels[i].value("scenePath", "") == "scenes/levels/" + name + ".json")
            return static_cast<std::int32_t>(i);
    ADD_FAILURE() << name << " is not in the level list of scenes/Core.json";
    return -1;
}

// The stage that plays level `name` in pass `variation`.
inline std::int32_t StageOf(const std::string& name, std::int32_t variation = 0) {
    return variation * Count() + IndexOf(name);
}

}  // namespace LevelList

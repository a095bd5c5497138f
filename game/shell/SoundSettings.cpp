/*
 * Reads and writes the mute flag as JSON under the persistent data folder. Load begins with the
 * defaults and changes them only once the file has parsed, is an object and holds a boolean;
 * problems on that path are logged, not thrown. Save lets its exceptions reach the caller.
 */
#include "game/shell/SoundSettings.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/Files.h"

std::string SoundSettings::Path() {
    return Engine::Files::Combine(Engine::Files::Combine(Engine::Files::PersistentDataPath(), "Persistent"),
                                  "settings.json");
}

SoundSettings SoundSettings::Load() {
    SoundSettings settings;
    const std::string path = Path();
    if (!Engine::Files::IsFile(path)) return settings;
    try {
        nlohmann::json json = nlohmann::json::parse(Engine::Files::ReadAllText(path));
        if (!json.is_object()) {
            Engine::Log::Info("Settings: " + path + ": expected a JSON object; using the default settings");
            return settings;
        }
        // An absent field is no error: {} loads as not muted without a log line, while {"muted":
        // 1} is logged and leaves the sound on too.
        if (auto it = json.find("muted"); it != json.end()) {
            if (!it->is_boolean()) {
                Engine::Log::Info("Settings: " + path + ": field \"muted\" is " + it->dump() +
                                  "; expected true or false; sound stays on");
                return settings;
            }
            settings.muted = it->get<bool>();
        }
    } catch (const std::exception& e) {
        Engine::Log::Info("Settings: " + path + ": cannot be read (" + e.what() +
                          "); expected {\"muted\": true or false}; using the default settings");
    }
    return settings;
}

void SoundSettings::Save() const {
    const std::string path = Path();
    // The folder may not exist before the first save, and the file is written inside it.
    Engine::Files::CreateDirectory(Engine::Files::GetDirectoryName(path));
    nlohmann::json json{{"muted", muted}};
    Engine::Files::ReplaceFileAtomically(path, json.dump(2) + "\n");
}

// CollectorSettings: where the analytics client sends and with which keys, and whether the player
// has turned analytics off. Nothing of it is in the code: each name is read from the environment,
// else from the settings file in the data directory (a JSON object with the same names), else, in
// development builds only, from the defaults the game supplies (the service's public sandbox).
//
//   OH_ANALYTICS_GAME_KEY    the game's public key (letters and digits; part of the URL path)
//   OH_ANALYTICS_SECRET_KEY  signs every body; never sent, never logged
//   OH_ANALYTICS_URL         the collector's base URL: https://..., or http:// to a loopback host
//   OH_ANALYTICS_ENABLED     false, 0 or off turns analytics off (opt-out)
//
// A settings file that cannot be read, a field of the wrong kind or a malformed value is reported in
// `problems` (file, field, what was expected) and that value is left out; it never throws.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Engine::Analytics {

struct CollectorSettings {
    std::string gameKey, secretKey, url;
    bool enabled = true;
    // Where the opt-out came from, for the log line ("OH_ANALYTICS_ENABLED in <file>", ...).
    std::string disabledBy;
    std::vector<std::string> problems;

    bool HasKeys() const { return !gameKey.empty() && !secretKey.empty() && !url.empty(); }

    // `environment` looks a name up (std::getenv in the game); `settingsFile` may be missing.
    static CollectorSettings Resolve(const std::function<const char*(const char*)>& environment,
                                     const std::string& settingsFile,
                                     const std::optional<nlohmann::json>& developmentDefaults);
};

// The production host, used when only the keys are set.
inline constexpr const char* kDefaultCollectorUrl = "https://api.gameanalytics.com";

}  // namespace Engine::Analytics

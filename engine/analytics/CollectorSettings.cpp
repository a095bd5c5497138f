/*
 * Works out the analytics settings from environment variables, the JSON settings file and the
 * development defaults. Resolve looks up one name at a time, takes the first source that has it
 * and then checks the value. A source that lacks the name or holds the wrong type passes the
 * lookup on, but a value that is found and fails its check does not fall back. Faults are gathered
 * as messages in problems rather than thrown.
 */
#include "engine/analytics/CollectorSettings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Engine::Analytics {
namespace {

// Each name serves both as environment variable and as JSON field, so renaming one changes both.
constexpr const char* kGameKey = "OH_ANALYTICS_GAME_KEY";
constexpr const char* kSecretKey = "OH_ANALYTICS_SECRET_KEY";
constexpr const char* kUrl = "OH_ANALYTICS_URL";
constexpr const char* kEnabled = "OH_ANALYTICS_ENABLED";

struct Value {
    std::string text;
    std::string origin;  // for messages: "the environment", the file's path, "the development defaults"
};

// Reads the JSON object of the settings file; problems name the file and field.
std::optional<nlohmann::json> ReadFile(const std::string& path, std::vector<std::string>& problems) {
    std::error_code ec;
    // A missing file is normal and adds no problem. The error_code overload keeps a failed check
    // from throwing.
    if (path.empty() || !std::filesystem::exists(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be opened lands here. An empty one gets past and is reported below as not
    // being a JSON object.
    if (!in) {
        problems.push_back(path + ": cannot be read; its analytics settings are ignored");
        return std::nullopt;
    }
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        problems.push_back(path + ": expected a JSON object of analytics settings; the file is ignored");
        return std::nullopt;
    }
    // An unknown field is reported, but the known ones in the same file still count.
    for (auto& [key, v] : json.items())
        if (key != kGameKey && key != kSecretKey && key != kUrl && key != kEnabled)
            problems.push_back(path + ": unknown field \"" + key + "\" (expected " + kGameKey + ", " +
                               kSecretKey + ", " + kUrl + " or " + kEnabled + ")");
    return json;
}

// The field's text from a JSON object; a boolean only where `allowBool`.
std::optional<std::string> Field(const nlohmann::json& object, const char* name, bool allowBool,
                                 const std::string& origin, std::vector<std::string>& problems) {
    // An absent field is silent, while one of the wrong type is reported; both return nothing, so
    // the lookup moves on.
    auto it = object.find(name);
    if (it == object.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    // A JSON boolean becomes text, so Resolve handles it like a value from the environment.
    if (allowBool && it->is_boolean()) return it->get<bool>() ? "true" : "false";
    problems.push_back(origin + ": field \"" + name + "\": expected " +
                       (allowBool ? "true or false" : "a string"));
    return std::nullopt;
}

// Expects the host with its port already cut off and, for IPv6, with the brackets kept.
bool IsLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

// Checks a base URL and drops trailing slashes; empty when unusable (a problem is recorded).
std::string CheckedUrl(std::string url, const std::string& origin, std::vector<std::string>& problems) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    const bool https = url.rfind("https://", 0) == 0;
    const bool http = url.rfind("http://", 0) == 0;
    std::string rest = url.substr(https ? 8 : http ? 7 : 0);
    std::string host = rest.substr(0, rest.find('/'));
    // The port is cut at the first colon, except in a bracketed IPv6 host, which has colons of its
    // own: "localhost:8080" gives "localhost" and "[::1]:8080" gives "[::1]". With no closing
    // bracket, npos + 1 wraps to 0 and the host comes out empty, which is refused below.
    if (host.size() && host[0] != '[')
        host = host.substr(0, host.find(':'));
    else if (host.size())
        host = host.substr(0, host.find(']') + 1);
    // The whole URL is searched, so a space or control character in the path refuses it too.
    // Taking unsigned char matters because isspace is undefined for negative values.
    const bool clean =
        std::none_of(url.begin(), url.end(), [](unsigned char c) { return std::isspace(c) || c < 32; });
    if ((!https && !http) || host.empty() || !clean) {
        problems.push_back(origin + ": field \"" + std::string(kUrl) +
                           "\": expected an https:// or http:// URL");
        return {};
    }
    // Events are not secret but they are the player's: plain HTTP only where it cannot leave the machine.
    if (http && !IsLoopbackHost(host)) {
        problems.push_back(origin + ": field \"" + std::string(kUrl) +
                           "\": plain http:// is accepted for loopback hosts only; expected https://");
        return {};
    }
    return url;
}

bool IsGameKey(const std::string& key) {
    return !key.empty() && key.size() <= 64 &&
           std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c); });
}

}  // namespace

CollectorSettings CollectorSettings::Resolve(const std::function<const char*(const char*)>& environment,
                                             const std::string& settingsFile,
                                             const std::optional<nlohmann::json>& developmentDefaults) {
    CollectorSettings s;
    const auto file = ReadFile(settingsFile, s.problems);
    auto lookup = [&](const char* name, bool allowBool) -> std::optional<Value> {
        // An empty variable counts as unset and lets the file decide. An empty string in the file
        // counts as set.
        if (const char* v = environment ? environment(name) : nullptr; v && *v)
            return Value{v, std::string("the environment variable ") + name};
        if (file)
            if (auto v = Field(*file, name, allowBool, settingsFile, s.problems))
                return Value{*v, settingsFile};
        if (developmentDefaults && developmentDefaults->is_object())
            if (auto v = Field(*developmentDefaults, name, allowBool, "the development defaults", s.problems))
                return Value{*v, "the development defaults"};
        return std::nullopt;
    };

    if (auto enabled = lookup(kEnabled, true)) {
        std::string v = enabled->text;
        // Lower-casing first makes "OFF" and "False" work like "off" and "false".
        std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
        if (v == "false" || v == "0" || v == "off" || v == "no") {
            s.enabled = false;
            s.disabledBy = std::string(kEnabled) + " in " + enabled->origin;
        } else if (v != "true" && v != "1" && v != "on" && v != "yes") {
            // An unreadable switch errs on the player's side.
            s.enabled = false;
            s.disabledBy = std::string(kEnabled) + " in " + enabled->origin;
            s.problems.push_back(enabled->origin + ": field \"" + std::string(kEnabled) +
                                 "\": expected true or false; analytics stays off");
        }
    }
    // Must come before the URL, whose default depends on gameKey. A malformed key leaves gameKey
    // empty.
    if (auto key = lookup(kGameKey, false)) {
        if (IsGameKey(key->text))
            s.gameKey = key->text;
        else
            s.problems.push_back(key->origin + ": field \"" + std::string(kGameKey) +
                                 "\": expected 1 to 64 letters and digits");
    }
    if (auto secret = lookup(kSecretKey, false)) s.secretKey = secret->text;
    // The default applies when no URL is set and the game key passed its check. A URL that is set
    // but refused leaves url empty rather than sending events to the default collector.
    if (auto url = lookup(kUrl, false))
        s.url = CheckedUrl(url->text, url->origin, s.problems);
    else if (!s.gameKey.empty())
        s.url = kDefaultCollectorUrl;
    return s;
}

}  // namespace Engine::Analytics

// The analytics records a message may carry for the analytics pipeline, with their enumerations,
// and TextOf, the standard text form of a value that CustomEvent stores.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/reflect/Fields.h"

enum class ProgressStatus : std::int32_t { Start = 0, Complete = 1, Fail = 2 };
enum class AdTypes : std::int32_t { Interstitial = 0, RewardedVideo = 1 };
enum class AdResults : std::int32_t { Success = 0, Timeout = 1, Skipped = 2, Aborted = 3, Fail = 4 };

OH_ENUM_NAMES(ProgressStatus, {"Start", ProgressStatus::Start}, {"Complete", ProgressStatus::Complete},
              {"Fail", ProgressStatus::Fail});
OH_ENUM_NAMES(AdTypes, {"Interstitial", AdTypes::Interstitial}, {"RewardedVideo", AdTypes::RewardedVideo});
OH_ENUM_NAMES(AdResults, {"Success", AdResults::Success}, {"Timeout", AdResults::Timeout},
              {"Skipped", AdResults::Skipped}, {"Aborted", AdResults::Aborted}, {"Fail", AdResults::Fail});

// The standard text form of a value: a string as itself, a number in decimal (floating point in
// the shortest form that reads back the same), a bool as True or False, an enumeration value by
// its name (OH_ENUM_NAMES), or its number when it has no name.
std::string TextOf(std::string_view text);
inline std::string TextOf(const char* text) {
    return TextOf(std::string_view(text ? text : ""));
}
inline std::string TextOf(const std::string& text) {
    return text;
}
std::string TextOf(bool value);
std::string TextOf(char value);
std::string TextOf(double value);
inline std::string TextOf(float value) {
    // Shortest form of the float itself, so 0.1f reads "0.1" and not 0.100000001490116.
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}
template <std::integral T>
requires(!std::is_same_v<T, bool> && !std::is_same_v<T, char>) std::string TextOf(T value) {
    return std::to_string(value);
}
template <class E>
requires std::is_enum_v<E> std::string TextOf(E value) {
    if constexpr (Engine::EnumNames<E>::defined) {
        for (auto& [name, v] : Engine::EnumNames<E>::Values())
            if (v == value) return name;
    }
    return std::to_string(static_cast<std::underlying_type_t<E>>(value));
}

template <class T>
concept HasTextForm = requires(const T& v) {
    { TextOf(v) } -> std::same_as<std::string>;
};

class AnalyticsEvent {
  public:
    virtual ~AnalyticsEvent() = 0;

  protected:
    AnalyticsEvent() = default;
};

class ProgressEvent : public AnalyticsEvent {
  public:
    ProgressEvent(ProgressStatus progressStatus, std::string levelName);
    ProgressEvent(ProgressStatus progressStatus, std::string levelName, std::int32_t score);

    ProgressStatus progressStatus;
    std::string levelName;
    std::optional<std::int32_t> score;
};

// A free-form event of one to four values, stored as their text forms in argument order.
class CustomEvent : public AnalyticsEvent {
  public:
    template <HasTextForm A>
    explicit CustomEvent(const A& a) : parameters{TextOf(a)} {}
    template <HasTextForm A, HasTextForm B>
    CustomEvent(const A& a, const B& b) : parameters{TextOf(a), TextOf(b)} {}
    template <HasTextForm A, HasTextForm B, HasTextForm C>
    CustomEvent(const A& a, const B& b, const C& c) : parameters{TextOf(a), TextOf(b), TextOf(c)} {}
    template <HasTextForm A, HasTextForm B, HasTextForm C, HasTextForm D>
    CustomEvent(const A& a, const B& b, const C& c, const D& d)
        : parameters{TextOf(a), TextOf(b), TextOf(c), TextOf(d)} {}

    std::vector<std::string> parameters;
};

class AdEvent : public AnalyticsEvent {
  public:
    AdEvent(std::string adSource, AdTypes adTypes, AdResults adResults);

    std::string adSource;
    AdTypes adTypes;
    AdResults adResults;
};

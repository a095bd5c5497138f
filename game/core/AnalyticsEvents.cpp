/*
 * Holds the non-template text conversions and the constructors that move their strings into the
 * analytics records.
 */
#include "game/core/AnalyticsEvents.h"

#include <utility>

std::string TextOf(std::string_view text) {
    return std::string(text);
}
std::string TextOf(bool value) {
    return value ? "True" : "False";
}
std::string TextOf(char value) {
    return std::string(1, value);
}
std::string TextOf(double value) {
    // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308,
    // so the conversion cannot run out of room. to_chars writes no terminator, hence the explicit
    // end.
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Pure virtual, yet derived destructors call it, so it needs a body.
AnalyticsEvent::~AnalyticsEvent() = default;

ProgressEvent::ProgressEvent(ProgressStatus progressStatus, std::string levelName)
    : progressStatus(progressStatus), levelName(std::move(levelName)) {}

ProgressEvent::ProgressEvent(ProgressStatus progressStatus, std::string levelName, std::int32_t score)
    : progressStatus(progressStatus), levelName(std::move(levelName)), score(score) {}

AdEvent::AdEvent(std::string adSource, AdTypes adTypes, AdResults adResults)
    : adSource(std::move(adSource)), adTypes(adTypes), adResults(adResults) {}

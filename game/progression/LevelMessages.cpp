/*
 * Makes each level message complete on construction: the base constructor stores the level's
 * values and sets the category, then the derived one composes the log text and a shared
 * ProgressEvent. The status in that event is what tells analytics a start, a completion and a
 * failure apart, since the name is built the same way for all.
 */
#include "game/progression/LevelMessages.h"

#include <memory>
#include <utility>

#include "game/core/AnalyticsEvents.h"

LevelMessage::LevelMessage(std::string levelName, std::int32_t stage, std::int32_t levelIndex,
                           std::int32_t levelVariation)
    : levelName(std::move(levelName)), stage(stage), levelIndex(levelIndex), levelVariation(levelVariation) {
    category = Categories::Level;
}

// The variation is left out: stage 7 of "Dunes" gives "Level_7_Dunes".
std::string LevelMessage::ProgressionName() const {
    return "Level_" + std::to_string(stage) + "_" + levelName;
}

LevelLoaded::LevelLoaded(std::string levelName, std::int32_t stage, std::int32_t levelIndex,
                         std::int32_t levelVariation)
    : LevelMessage(std::move(levelName), stage, levelIndex, levelVariation) {
    // The parameter levelName hides the member and has been moved from by now, so the text must be
    // read through this->. Stage 7, "Dunes", variation 2 gives "Finished loading Level_7
    // (Dunes_2)".
    logMessage = "Finished loading Level_" + std::to_string(this->stage) + " (" + this->levelName + "_" +
                 std::to_string(this->levelVariation) + ")";
    analyticsEvent = std::make_shared<ProgressEvent>(ProgressStatus::Start, ProgressionName());
}

LevelComplete::LevelComplete(std::string levelName, std::int32_t stage, std::int32_t levelIndex,
                             std::int32_t levelVariation)
    : LevelMessage(std::move(levelName), stage, levelIndex, levelVariation) {
    logMessage = "Level_" + std::to_string(this->stage) + " complete (" + this->levelName + "_" +
                 std::to_string(this->levelVariation) + ")";
    analyticsEvent = std::make_shared<ProgressEvent>(ProgressStatus::Complete, ProgressionName());
}

LevelFailed::LevelFailed(std::string levelName, std::int32_t stage, std::int32_t levelIndex,
                         std::int32_t levelVariation)
    : LevelMessage(std::move(levelName), stage, levelIndex, levelVariation) {
    // The failure text separates name and variation with a blank, unlike the other two.
    logMessage = "Level_" + std::to_string(this->stage) + " failed (" + this->levelName + " " +
                 std::to_string(this->levelVariation) + ")";
    analyticsEvent = std::make_shared<ProgressEvent>(ProgressStatus::Fail, ProgressionName());
}

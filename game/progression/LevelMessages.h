// The level messages, the main events of the game loop: the minigame starts on LevelLoaded; rewards,
// screens, texts and analytics react to all three. Each builds its own log text and progress event.
#pragma once

#include <cstdint>
#include <string>

#include "game/core/Message.h"

// What the three level messages share. Never sent itself.
class LevelMessage : public Message {
  public:
    using EventBases = Orv::EventBus::Bases<LevelMessage, Message>;

    std::string levelName;
    std::int32_t stage;
    std::int32_t levelIndex;
    std::int32_t levelVariation;

  protected:
    LevelMessage(std::string levelName, std::int32_t stage, std::int32_t levelIndex,
                 std::int32_t levelVariation);
    // "Level_{stage}_{levelName}": the level's name for analytics.
    std::string ProgressionName() const;
};

class LevelLoaded : public LevelMessage {
  public:
    using EventBases = Orv::EventBus::Bases<LevelLoaded, LevelMessage>;
    LevelLoaded(std::string levelName, std::int32_t stage, std::int32_t levelIndex,
                std::int32_t levelVariation);
};

class LevelComplete : public LevelMessage {
  public:
    using EventBases = Orv::EventBus::Bases<LevelComplete, LevelMessage>;
    LevelComplete(std::string levelName, std::int32_t stage, std::int32_t levelIndex,
                  std::int32_t levelVariation);
};

class LevelFailed : public LevelMessage {
  public:
    using EventBases = Orv::EventBus::Bases<LevelFailed, LevelMessage>;
    LevelFailed(std::string levelName, std::int32_t stage, std::int32_t levelIndex,
                std::int32_t levelVariation);
};

// Declared for the level screens; nothing sends it yet.
class LevelEndReached : public Message {
  public:
    using EventBases = Orv::EventBus::Bases<LevelEndReached, Message>;
    LevelEndReached() = default;
};

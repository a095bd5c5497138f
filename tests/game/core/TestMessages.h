// Messages shaped like the game's level and save messages, for the core tests.
#pragma once

#include <string>

#include "game/core/Message.h"

// EventBases pairs a message class with its direct base. A derived message has to declare its own,
// or it would inherit this alias and be described as a TestLevelMessage.
class TestLevelMessage : public Message {
  public:
    using EventBases = Orv::EventBus::Bases<TestLevelMessage, Message>;
    // The category is set in the body because a constructor cannot initialise an inherited member
    // in its initializer list.
    explicit TestLevelMessage(std::string name) : levelName(std::move(name)) { category = Categories::Level; }
    std::string levelName;
};

class TestLevelLoaded : public TestLevelMessage {
  public:
    using EventBases = Orv::EventBus::Bases<TestLevelLoaded, TestLevelMessage>;
    using TestLevelMessage::TestLevelMessage;
};

class TestLevelFailed : public TestLevelMessage {
  public:
    using EventBases = Orv::EventBus::Bases<TestLevelFailed, TestLevelMessage>;
    using TestLevelMessage::TestLevelMessage;
};

class TestSaveLoaded : public Message {
  public:
    using EventBases = Orv::EventBus::Bases<TestSaveLoaded, Message>;
};

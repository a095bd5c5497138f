// Message: the base of every game message on the bus. Each message builds its log text and its
// optional analytics event in its own constructor; senders only construct and send.
//
// A message class names its direct base for the bus (see libs/Orv.EventBus/IEventMessage.h):
//
//   class SaveGameLoaded : public Message {
//   public:
//       using EventBases = Orv::EventBus::Bases<SaveGameLoaded, Message>;
//       SaveGameLoaded();
//   };
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/reflect/Fields.h"
#include "game/core/AnalyticsEvents.h"
#include "libs/Orv.EventBus/IEventMessage.h"

class Message : public Orv::EventBus::IEventMessage {
  public:
    using EventBases = Orv::EventBus::Bases<Message>;

    // Single bits, so that a set of categories (the log's filter) is their bitwise OR.
    enum class Categories : std::int32_t { Default = 1, Analytics = 2, Ads = 4, Level = 8 };

    ~Message() override = 0;

    // The class name of the message, e.g. "SaveGameLoaded": its text when it has no log text.
    std::string ToString() const;

    std::string logMessage;
    std::shared_ptr<AnalyticsEvent> analyticsEvent;
    Categories category = Categories::Default;
    bool isFrequent = false;

  protected:
    Message() = default;
};

constexpr Message::Categories operator|(Message::Categories a, Message::Categories b) {
    return static_cast<Message::Categories>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr Message::Categories operator&(Message::Categories a, Message::Categories b) {
    return static_cast<Message::Categories>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
// True when the two sets share a category.
constexpr bool Overlaps(Message::Categories a, Message::Categories b) {
    return static_cast<std::int32_t>(a & b) != 0;
}

OH_ENUM_NAMES(Message::Categories, {"Default", Message::Categories::Default},
              {"Analytics", Message::Categories::Analytics}, {"Ads", Message::Categories::Ads},
              {"Level", Message::Categories::Level});

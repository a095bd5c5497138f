// LogSystem: in development builds, one platform log line per bus message whose category is in
// `filter`: the message's log text, or its class name when it has none. Nothing is added to the
// line (no time, category or prefix). In a release build it does nothing at all, whatever its
// settings.
#pragma once

#include "engine/reflect/Fields.h"
#include "game/core/BusSubscriber.h"

class LogSystem : public BusSubscriber {
  public:
    // The categories to log: the bitwise OR of Message::Categories values, authored as that
    // number (Default 1, Analytics 2, Ads 4, Level 8; 15 is all four) or as one category's name.
    // 0 logs nothing.
    Message::Categories filter = static_cast<Message::Categories>(0);
    // Also drop messages marked isFrequent.
    bool excludeFrequentMessages = false;

    static void Describe(Engine::Fields<LogSystem>& f);

    bool ShouldLogMessage(const Message& message) const;
    void HandleEventMessage(const Message& message);

    void Awake() override;
};

/*
 * Subscribes to all messages with ShouldLogMessage as the filter, so the handler formats only
 * those that passed.
 */
#include "game/telemetry/LogSystem.h"

#include "engine/core/Build.h"
#include "engine/core/Log.h"

void LogSystem::Describe(Engine::Fields<LogSystem>& f) {
    f("filter", &LogSystem::filter);
    f("excludeFrequentMessages", &LogSystem::excludeFrequentMessages);
}

void LogSystem::Awake() {
    if (!Engine::Build::IsDevelopment()) return;
    Subscribe<Message>([this](Message& m) { HandleEventMessage(m); },
                       [this](Message& m) { return ShouldLogMessage(m); });
}

bool LogSystem::ShouldLogMessage(const Message& message) const {
    // Tested first, so a frequent message is dropped even when its category is selected.
    if (excludeFrequentMessages && message.isFrequent) return false;
    // With filter 6, Analytics (2) and Ads (4) pass while Level (8) does not.
    return Overlaps(message.category, filter);
}

void LogSystem::HandleEventMessage(const Message& message) {
    Engine::Log::Info(message.logMessage.empty() ? message.ToString() : message.logMessage);
}

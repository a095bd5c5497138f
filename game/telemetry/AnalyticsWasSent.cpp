#include "game/telemetry/AnalyticsWasSent.h"

#include <typeinfo>
#include <utility>

#include "engine/core/Object.h"

AnalyticsWasSent::AnalyticsWasSent(std::shared_ptr<AnalyticsEvent> analyticsEvent,
                                   AnalyticsAdapters analyticsAdapters)
    : analyticsEvent(std::move(analyticsEvent)), analyticsAdapters(std::move(analyticsAdapters)) {
    const std::string eventClass =
        this->analyticsEvent ? Engine::DemangledName(typeid(*this->analyticsEvent).name()) : "AnalyticsEvent";
    logMessage = eventClass + " was sent by " + std::to_string(this->analyticsAdapters.size()) + " adapters.";
    category = Categories::Analytics;
}

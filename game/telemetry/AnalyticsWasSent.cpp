/*
 * Builds the confirmation's log text from the event's runtime class and the length of the adapter
 * list.
 */
#include "game/telemetry/AnalyticsWasSent.h"

#include <typeinfo>
#include <utility>

#include "engine/core/Object.h"

AnalyticsWasSent::AnalyticsWasSent(std::shared_ptr<AnalyticsEvent> analyticsEvent,
                                   AnalyticsAdapters analyticsAdapters)
    : analyticsEvent(std::move(analyticsEvent)), analyticsAdapters(std::move(analyticsAdapters)) {
    // The this-> matters: the parameters of the same names have been moved from by now.
    const AnalyticsEvent* event = this->analyticsEvent.get();
    const std::string eventClass = event ? Engine::DemangledName(typeid(*event).name()) : "AnalyticsEvent";
    logMessage = eventClass + " was sent by " + std::to_string(this->analyticsAdapters.size()) + " adapters.";
    category = Categories::Analytics;
}

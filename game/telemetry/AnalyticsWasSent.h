// AnalyticsWasSent: the confirmation that AnalyticsSystem handed an event to its adapters. The
// event travels in a field of its own; the inherited analyticsEvent stays empty, so that the
// confirmation carries no event and can never be forwarded (or confirmed) again.
#pragma once

#include <memory>

#include "game/core/Message.h"
#include "game/telemetry/IAnalyticsAdapter.h"

class AnalyticsWasSent : public Message {
  public:
    using EventBases = Orv::EventBus::Bases<AnalyticsWasSent, Message>;

    // Log text "{event class} was sent by {adapter count} adapters."
    AnalyticsWasSent(std::shared_ptr<AnalyticsEvent> analyticsEvent, AnalyticsAdapters analyticsAdapters);

    std::shared_ptr<AnalyticsEvent> analyticsEvent;  // hides Message::analyticsEvent on purpose
    AnalyticsAdapters analyticsAdapters;
};

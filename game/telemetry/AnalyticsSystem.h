// AnalyticsSystem: forwards the analytics event a message carries to every analytics adapter on its
// object or below (inactive ones included, fixed at creation) and confirms each hand-over with
// AnalyticsWasSent.
//
// Custom events go to SendCustomEvent, progress events to SendProgressEvent; ad events reach no
// adapter but are still confirmed. Messages without an event are ignored. The confirmation is
// filtered out of the system's own subscription, so confirmations never loop. A failing adapter
// propagates out of the triggering send: later adapters and the confirmation are skipped.
#pragma once

#include "game/core/BusSubscriber.h"
#include "game/telemetry/IAnalyticsAdapter.h"

class AnalyticsSystem : public BusSubscriber {
  public:
    static void Describe(Engine::Fields<AnalyticsSystem>&) {}

    const AnalyticsAdapters& Adapters() const { return adapters; }

    void Awake() override;

  private:
    void HandleEventMessage(Message& message);

    AnalyticsAdapters adapters;
};

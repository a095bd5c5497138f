/*
 * Collects the adapters once in Awake, then subscribes to messages. The handler tests an event's
 * concrete class and makes the matching call on each adapter still present. The confirmation goes
 * out last, after the adapters have returned.
 */
#include "game/telemetry/AnalyticsSystem.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "game/core/EventBus.h"
#include "game/telemetry/AnalyticsWasSent.h"

void AnalyticsSystem::Awake() {
    adapters.clear();
    // Hierarchy order: this object first, then its children depth first.
    for (Engine::Component* c : gameObject()->GetComponentsInChildren<Engine::Component>(true))
        if (auto* adapter = dynamic_cast<IAnalyticsAdapter*>(c)) adapters.emplace_back(c, adapter);
    Subscribe<Message>([this](Message& m) { HandleEventMessage(m); },
                       [](Message& m) { return dynamic_cast<AnalyticsWasSent*>(&m) == nullptr; });
}

void AnalyticsSystem::HandleEventMessage(Message& message) {
    // Read through Message, so this is the base field even for a class that hides it.
    std::shared_ptr<AnalyticsEvent> e = message.analyticsEvent;
    if (!e) return;
    if (auto* custom = dynamic_cast<CustomEvent*>(e.get())) {
        for (auto& a : adapters)
            if (IAnalyticsAdapter* adapter = a.get()) adapter->SendCustomEvent(*custom);
    } else if (auto* progress = dynamic_cast<ProgressEvent*>(e.get())) {
        for (auto& a : adapters)
            if (IAnalyticsAdapter* adapter = a.get()) adapter->SendProgressEvent(*progress);
    }
    // The whole list is passed on, so the reported count includes adapters whose component is
    // gone.
    EventBus::Send(std::make_shared<AnalyticsWasSent>(e, adapters));
}

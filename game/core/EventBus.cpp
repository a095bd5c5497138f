#include "game/core/EventBus.h"

#include "engine/core/Errors.h"
#include "engine/core/Runtime.h"
#include "engine/reflect/TypeRegistry.h"

Engine::Ref<EventBus> EventBus::instance;

EventBus::EventBus() : eventBus(std::make_unique<Orv::EventBus::EventBus>()) {}
EventBus::~EventBus() = default;

EventBus& EventBus::Instance() {
    if (!instance) {
        // Without a running world there is no scene to look in: the same contract failure.
        if (Engine::Runtime::TryCurrent())
            instance = Engine::FindFirstObjectByType<EventBus>(Engine::FindObjectsInactive::Exclude);
        if (!instance) throw Engine::MissingObjectError("EventBus was not found in scene");
    }
    return *instance;
}

void EventBus::Unsubscribe(const SubscriptionReceipt& receipt) {
    Instance().eventBus->Unsubscribe(receipt.Receipt());
}

#include "libs/Orv.EventBus/EventBus.h"

#include <algorithm>

namespace Orv::EventBus {

EventBus::EventBus() : subscriptions(std::make_shared<List>()) {}
EventBus::~EventBus() = default;

EventBus::List& EventBus::Writable() {
    if (subscriptions.use_count() > 1) subscriptions = std::make_shared<List>(*subscriptions);
    return *subscriptions;
}

void EventBus::Append(std::shared_ptr<const ISubscription> subscription) {
    Writable().push_back(std::move(subscription));
}

void EventBus::Unsubscribe(const std::shared_ptr<SubscriptionReceipt>& receipt) {
    if (!receipt) return;
    auto matches = [&](const std::shared_ptr<const ISubscription>& s) { return s->Receipt() == receipt; };
    if (std::none_of(subscriptions->begin(), subscriptions->end(), matches)) return;
    std::erase_if(Writable(), matches);
}

}  // namespace Orv::EventBus

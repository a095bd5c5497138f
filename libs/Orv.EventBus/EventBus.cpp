#include "libs/Orv.EventBus/EventBus.h"

#include <algorithm>

namespace Orv::EventBus {

EventBus::EventBus() : subscriptions(std::make_shared<List>()) {}
EventBus::~EventBus() = default;

EventBus::List& EventBus::Writable() {
    if (subscriptions.use_count() > 1) subscriptions = std::make_shared<List>(*subscriptions);
    return *subscriptions;
}

void EventBus::Append(Entry entry) {
    Writable().push_back(std::move(entry));
}

void EventBus::Unsubscribe(const std::shared_ptr<SubscriptionReceipt>& receipt) {
    if (!receipt) return;
    auto matches = [&](const Entry& e) { return e.subscription->Receipt() == receipt; };
    if (std::none_of(subscriptions->begin(), subscriptions->end(), matches)) return;
    std::erase_if(Writable(), matches);
}

}  // namespace Orv::EventBus

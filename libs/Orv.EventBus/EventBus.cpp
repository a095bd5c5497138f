#include "libs/Orv.EventBus/EventBus.h"

#include <algorithm>

namespace Orv::EventBus {

EventBus::EventBus() : list_(new List) {}

// A delivery still walking the list (a handler freed the bus) keeps it until it is done.
EventBus::~EventBus() {
    Release(list_);
}

void EventBus::Release(List* list) {
    if (--list->holders == 0) delete list;
}

std::vector<EventBus::Entry>& EventBus::Writable() {
    if (list_->holders > 1) {
        auto* copy = new List{list_->entries};
        Release(list_);
        list_ = copy;
    }
    return list_->entries;
}

void EventBus::Append(Entry entry) {
    Writable().push_back(std::move(entry));
}

void EventBus::Unsubscribe(const std::shared_ptr<SubscriptionReceipt>& receipt) {
    if (!receipt) return;
    auto matches = [&](const Entry& e) { return e.subscription->Receipt() == receipt; };
    if (std::none_of(list_->entries.begin(), list_->entries.end(), matches)) return;
    std::erase_if(Writable(), matches);
}

}  // namespace Orv::EventBus

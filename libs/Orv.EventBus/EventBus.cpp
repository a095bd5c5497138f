#include "libs/Orv.EventBus/EventBus.h"

#include <algorithm>
#include <atomic>

namespace Orv::EventBus {

namespace Detail {

std::uint32_t NextTypeIndex() {
    static std::atomic<std::uint32_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace Detail

EventBus::EventBus() : list_(new List) {}

// A delivery still walking the list (a handler freed the bus) keeps it until it is done.
EventBus::~EventBus() {
    Release(list_);
}

void EventBus::Free(List* list) {
    delete list;
}

EventBus::List& EventBus::Writable() {
    if (list_->holders > 1) {
        auto* copy = new List{list_->byType, list_->count};
        Release(list_);
        list_ = copy;
    }
    return *list_;
}

void EventBus::Append(std::uint32_t type, Entry entry) {
    List& list = Writable();
    if (type >= list.byType.size()) list.byType.resize(type + 1);
    entry.sequence = nextSequence_++;
    list.byType[type].push_back(std::move(entry));
    ++list.count;
}

void EventBus::Unsubscribe(const std::shared_ptr<SubscriptionReceipt>& receipt) {
    if (!receipt) return;
    auto matches = [&](const Entry& e) { return e.subscription->Receipt() == receipt; };
    for (std::size_t type = 0; type < list_->byType.size(); ++type) {
        const auto& entries = list_->byType[type];
        if (std::none_of(entries.begin(), entries.end(), matches)) continue;
        List& list = Writable();
        list.count -= std::erase_if(list.byType[type], matches);
        return;
    }
}

void EventBus::DeliverMerged(Run* runs, std::size_t count, const Detail::MessageOwner& owner) {
    for (;;) {
        Run* first = nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            if (runs[i].next == runs[i].end) continue;
            if (!first || runs[i].next->sequence < first->next->sequence) first = &runs[i];
        }
        if (!first) return;
        const Entry& e = *first->next++;
        e.deliver.invoke(e.deliver.target, first->message, owner);
    }
}

}  // namespace Orv::EventBus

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

const EventBus::Plan& EventBus::List::Build(std::uint32_t sent, const std::uint32_t* types,
                                            std::size_t count) {
    // The slot of an entry's type, or count when the message does not go to it.
    auto slotOf = [&](const Entry& e) {
        std::size_t i = 0;
        while (i < count && types[i] != e.type) ++i;
        return i;
    };
    std::size_t steps = 0;
    for (const Entry& e : entries) steps += slotOf(e) < count;
    if (sent >= plans.size()) plans.resize(sent + 1);
    Plan& plan = plans[sent];
    plan.steps.clear();
    plan.steps.reserve(steps);
    for (const Entry& e : entries)
        if (std::size_t i = slotOf(e); i < count)
            plan.steps.push_back({e.deliver, static_cast<std::uint32_t>(i)});
    plan.built = true;
    return plan;
}

void EventBus::List::Changed() {
    for (Plan& plan : plans) {
        plan.built = false;
        plan.steps.clear();
    }
}

// Only a list no delivery walks is changed in place; its plans go with the change.
EventBus::List& EventBus::Writable() {
    if (list_->holders > 1) {
        auto* copy = new List;
        copy->entries.reserve(list_->entries.size() + 1);  // room for the subscription that made it
        copy->entries = list_->entries;
        Release(list_);
        list_ = copy;
    } else {
        list_->Changed();
    }
    return *list_;
}

void EventBus::Append(Entry entry) {
    Writable().entries.push_back(std::move(entry));
}

void EventBus::Unsubscribe(const std::shared_ptr<SubscriptionReceipt>& receipt) {
    if (!receipt) return;
    auto matches = [&](const Entry& e) { return e.receipt == receipt.get(); };
    if (std::none_of(list_->entries.begin(), list_->entries.end(), matches)) return;
    std::erase_if(Writable().entries, matches);
}

}  // namespace Orv::EventBus

// The message bus: typed subscriptions in subscription order, and synchronous delivery of a sent
// message to every subscription made for the type it was sent as or for one of that type's bases.
//
// Delivery walks a snapshot of the list, so handlers may subscribe and unsubscribe while a message
// is out: a subscription added meanwhile is first offered the next message, and one removed
// meanwhile is still offered the current one if it comes later. A handler may send; the nested
// message is delivered completely before the outer delivery moves on. A failing handler or filter
// propagates out of Send and the list stays as it was.
//
// Matching uses the type named at the call (the static type), not the object's run-time type: a
// LevelLoaded sent as Message reaches Message subscribers only.
#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "libs/Orv.EventBus/Delegates.h"
#include "libs/Orv.EventBus/IEventMessage.h"
#include "libs/Orv.EventBus/ISubscription.h"
#include "libs/Orv.EventBus/Subscription.h"
#include "libs/Orv.EventBus/SubscriptionReceipt.h"

namespace Orv::EventBus {

class EventBus {
  public:
    EventBus();
    EventBus(const EventBus&) = delete;
    EventBus& operator=(const EventBus&) = delete;
    ~EventBus();

    template <EventMessage TEventMessage>
    std::shared_ptr<SubscriptionReceipt> Subscribe(EventMessageHandler<TEventMessage> handler,
                                                   DeliveryConditionPredicate<TEventMessage> filter = {}) {
        static_assert(Detail::TypeSet<TEventMessage>::Size > 0);  // checks the EventBases declaration
        auto subscription =
            std::make_shared<Subscription<TEventMessage>>(std::move(handler), std::move(filter));
        auto receipt = subscription->Receipt();
        Append({typeid(TEventMessage), std::move(subscription)});
        return receipt;
    }

    // Removes the subscription with this very receipt; an unknown or empty receipt changes nothing.
    void Unsubscribe(const std::shared_ptr<SubscriptionReceipt>& receipt);

    // Delivers `message` as a TEventMessage; an empty message reaches no handler and no filter.
    template <EventMessage TEventMessage>
    void Send(const std::shared_ptr<TEventMessage>& message) {
        if (!message) return;
        const auto snapshot = subscriptions;  // shares the list; see List below
        const std::shared_ptr<IEventMessage> erased(message, static_cast<IEventMessage*>(message.get()));
        for (const Entry& entry : *snapshot)
            if (IsSameOrBaseOf<TEventMessage>(entry.type)) entry.subscription->Deliver(erased);
    }

    std::size_t SubscriptionCount() const { return subscriptions->size(); }

  private:
    // Copy on write: a Send holds the list it walks, and any change while someone holds it goes to
    // a fresh copy. A Send with no change during its delivery therefore copies nothing, and what it
    // walks is exactly the list as it was when it started.
    // Each entry keeps its subscription's type beside it, so that skipping a subscription of
    // another type costs no call.
    struct Entry {
        std::type_index type;
        std::shared_ptr<const ISubscription> subscription;
    };
    using List = std::vector<Entry>;
    void Append(Entry entry);
    List& Writable();

    std::shared_ptr<List> subscriptions;
};

}  // namespace Orv::EventBus

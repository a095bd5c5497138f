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

#include <array>
#include <cstddef>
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
        Append({Detail::KeyOf<TEventMessage>(), std::move(subscription)});
        return receipt;
    }

    // Removes the subscription with this very receipt; an unknown or empty receipt changes nothing.
    void Unsubscribe(const std::shared_ptr<SubscriptionReceipt>& receipt);

    // Delivers `message` as a TEventMessage; an empty message reaches no handler and no filter.
    template <EventMessage TEventMessage>
    void Send(const std::shared_ptr<TEventMessage>& message) {
        if (!message) return;
        using Types = Detail::TypeSet<TEventMessage>;
        // The message seen as each type a subscription may be for, worked out once per send.
        std::array<void*, Types::Size> subobjects;
        Types::Subobjects(message.get(), subobjects);
        const Detail::MessageOwner owner(message);
        const Delivery delivery(*list_);
        for (const Entry& entry : delivery.entries()) {
            for (std::size_t i = 0; i < Types::Size; ++i) {
                if (entry.type == Types::Keys[i]) {
                    entry.subscription->DeliverMatched(subobjects[i], owner);
                    break;
                }
            }
        }
    }

    std::size_t SubscriptionCount() const { return list_->entries.size(); }

  private:
    // Each entry keeps its subscription's type beside it, so that skipping a subscription of
    // another type costs no call.
    struct Entry {
        Detail::TypeKey type;
        std::shared_ptr<const ISubscription> subscription;
    };
    // Copy on write with a count of the deliveries walking the list: a Send walks the list as it
    // was when it started, and a change while any delivery walks it goes to a fresh copy (the old
    // list goes with its last delivery). A Send with no change during its delivery copies nothing
    // and touches no atomic count. Everything runs on one thread, so the count is a plain int.
    struct List {
        std::vector<Entry> entries;
        int holders = 1;  // the bus itself, plus one per delivery walking this list
    };
    class Delivery {
      public:
        explicit Delivery(List& list) : list_(&list) { ++list_->holders; }
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;
        ~Delivery() { Release(list_); }
        const std::vector<Entry>& entries() const { return list_->entries; }

      private:
        List* list_;
    };
    static void Release(List* list);
    void Append(Entry entry);
    std::vector<Entry>& Writable();

    List* list_;
};

}  // namespace Orv::EventBus

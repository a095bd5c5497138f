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
#include <cstdint>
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
        const Detail::ErasedCall<void> deliver = subscription->DeliveryCall();
        Append(Detail::TypeIndexOf<TEventMessage>(), {0, deliver, std::move(subscription)});
        return receipt;
    }

    // Removes the subscription with this very receipt; an unknown or empty receipt changes nothing.
    void Unsubscribe(const std::shared_ptr<SubscriptionReceipt>& receipt);

    // Delivers `message` as a TEventMessage; an empty message reaches no handler and no filter.
    template <EventMessage TEventMessage>
    void Send(const std::shared_ptr<TEventMessage>& message) {
        if (!message) return;
        using Types = Detail::TypeSet<TEventMessage>;
        const auto& types = Types::Indices();
        // The message seen as each type a subscription may be for, worked out once per send.
        std::array<void*, Types::Size> subobjects;
        Types::Subobjects(message.get(), subobjects);
        const Detail::MessageOwner owner(message);
        const Delivery delivery(*list_);
        std::array<Run, Types::Size> runs;
        std::size_t count = 0;
        for (std::size_t i = 0; i < types.count; ++i) {
            const auto* entries = delivery.list().For(types.index[i]);
            if (entries)
                runs[count++] = {entries->data(), entries->data() + entries->size(),
                                 subobjects[types.slot[i]]};
        }
        if (count == 1) {
            // The usual case: the subscriptions of one type, already in subscription order.
            void* const as = runs[0].message;
            for (const Entry *e = runs[0].next, *end = runs[0].end; e != end; ++e)
                e->deliver.invoke(e->deliver.target, as, owner);
        } else if (count > 1) {
            DeliverMerged(runs.data(), count, owner);
        }
    }

    std::size_t SubscriptionCount() const { return list_->count; }

  private:
    // One subscription as the delivery loop sees it: its delivery as a plain function with its
    // target (held by `subscription`), so that a delivery makes one indirect call, straight into
    // the handler unless there is a filter. `sequence` is the subscription order across all types.
    struct Entry {
        std::uint64_t sequence;
        Detail::ErasedCall<void> deliver;
        std::shared_ptr<const ISubscription> subscription;
    };
    // The entries of one subscribed type still to be offered a message, and the message as that
    // type.
    struct Run {
        const Entry* next;
        const Entry* end;
        void* message;
    };
    // Several types match (subscriptions to the sent type and to its bases): the runs are merged
    // back into subscription order.
    static void DeliverMerged(Run* runs, std::size_t count, const Detail::MessageOwner& owner);

    // The subscriptions grouped by their type (indexed by Detail::TypeIndexOf), each group in
    // subscription order. Copy on write with a count of the deliveries walking the list: a Send
    // walks the list as it was when it started, and a change while any delivery walks it goes to a
    // fresh copy (the old list goes with its last delivery). A Send with no change during its
    // delivery copies nothing and touches no atomic count. Everything runs on one thread, so the
    // count is a plain int.
    struct List {
        std::vector<std::vector<Entry>> byType;
        std::size_t count = 0;
        int holders = 1;  // the bus itself, plus one per delivery walking this list
        const std::vector<Entry>* For(std::uint32_t type) const {
            if (type >= byType.size() || byType[type].empty()) return nullptr;
            return &byType[type];
        }
    };
    class Delivery {
      public:
        explicit Delivery(List& list) : list_(&list) { ++list_->holders; }
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;
        ~Delivery() { Release(list_); }
        const List& list() const { return *list_; }

      private:
        List* list_;
    };
    static void Release(List* list) {
        if (--list->holders == 0) Free(list);
    }
    static void Free(List* list);
    void Append(std::uint32_t type, Entry entry);
    List& Writable();

    List* list_;
    std::uint64_t nextSequence_ = 0;
};

}  // namespace Orv::EventBus

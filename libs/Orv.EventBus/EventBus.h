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
        Append({Detail::TypeIndexOf<TEventMessage>(), deliver, receipt.get(), std::move(subscription)});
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
        const std::uint32_t sent = Detail::TypeIndexOf<TEventMessage>();
        const Plan* plan = delivery.list().Find(sent);
        if (!plan) plan = &delivery.list().Build(sent, Types::Indices().data(), Types::Size);
        // The steps stay where they are until this delivery ends, whatever the handlers do.
        for (const Step *step = plan->steps.data(), *end = step + plan->steps.size(); step != end; ++step)
            step->deliver.invoke(step->deliver.target, subobjects[step->slot], owner);
    }

    std::size_t SubscriptionCount() const { return list_->entries.size(); }

  private:
    // One subscription: the type it was made for, its delivery as a plain function with its
    // target (held by `subscription`), so that a delivery makes one indirect call, straight into
    // the handler unless there is a filter, and its receipt.
    struct Entry {
        std::uint32_t type;
        Detail::ErasedCall<void> deliver;
        const SubscriptionReceipt* receipt;
        std::shared_ptr<const ISubscription> subscription;
    };
    // One delivery of a message of some sent type: the subscription's call and which of the
    // message's subobjects (see TypeSet::Subobjects) it takes.
    struct Step {
        Detail::ErasedCall<void> deliver;
        std::uint32_t slot;
    };
    // The subscriptions a message sent as one type goes to, in subscription order: worked out by
    // the first send of that type and kept until the list changes.
    struct Plan {
        bool built = false;
        std::vector<Step> steps;
    };
    static_assert(std::is_nothrow_move_constructible_v<Plan>, "a growing plan table must move the steps");

    // The subscriptions in subscription order. Copy on write with a count of the deliveries walking
    // the list: a Send walks the list as it was when it started, and a change while any delivery
    // walks it goes to a fresh copy (the old list goes with its last delivery). A Send with no
    // change during its delivery copies nothing and touches no atomic count. Everything runs on
    // one thread, so the count is a plain int.
    //
    // The plans (indexed by the sent type's Detail::TypeIndexOf) belong to the list they were
    // worked out from. Building one while deliveries walk others moves no step: a plan's steps
    // live in a buffer of their own, which moving the plan leaves in place.
    struct List {
        std::vector<Entry> entries;
        int holders = 1;  // the bus itself, plus one per delivery walking this list
        std::vector<Plan> plans;

        const Plan* Find(std::uint32_t sent) const {
            return sent < plans.size() && plans[sent].built ? &plans[sent] : nullptr;
        }
        // Works out the plan for a message sent as `sent`: it goes to subscriptions for the `count`
        // types `types` (see TypeSet::Indices), those for types[i] getting the subobject in slot i
        // (the first such i, when a diamond lists a type twice).
        const Plan& Build(std::uint32_t sent, const std::uint32_t* types, std::size_t count);
        // Drops the plans (keeping their buffers) once the entries have changed.
        void Changed();
    };
    class Delivery {
      public:
        explicit Delivery(List& list) : list_(&list) { ++list_->holders; }
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;
        ~Delivery() { Release(list_); }
        List& list() const { return *list_; }

      private:
        List* list_;
    };
    static void Release(List* list) {
        if (--list->holders == 0) Free(list);
    }
    static void Free(List* list);
    void Append(Entry entry);
    List& Writable();

    List* list_;
};

}  // namespace Orv::EventBus

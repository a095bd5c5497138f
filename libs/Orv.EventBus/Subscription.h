// Library-internal: a subscription for one message type with its handler, filter and receipt.
#pragma once

#include <memory>
#include <typeindex>
#include <utility>

#include "libs/Orv.EventBus/Delegates.h"
#include "libs/Orv.EventBus/ISubscription.h"

namespace Orv::EventBus {

template <EventMessage TEventMessage>
class Subscription final : public ISubscription {
  public:
    Subscription(EventMessageHandler<TEventMessage> handler, DeliveryConditionPredicate<TEventMessage> filter)
        : Receipt_(std::make_shared<SubscriptionReceipt>(typeid(TEventMessage))),
          Handler(std::move(handler)),
          filter(std::move(filter)) {}

    std::type_index EventMessageType() const override { return typeid(TEventMessage); }
    const std::shared_ptr<SubscriptionReceipt>& Receipt() const override { return Receipt_; }

    void Deliver(const std::shared_ptr<IEventMessage>& eventMessage) const override {
        auto* typed = dynamic_cast<TEventMessage*>(eventMessage.get());
        if (!typed) return;
        DeliverTyped(eventMessage, *typed);
    }

    // The bus's delivery as one plain function and its target, called with the address of the
    // message's TEventMessage subobject: the handler itself when there is no filter, otherwise
    // this subscription's filtered delivery. Valid as long as this subscription lives.
    Detail::ErasedCall<void> DeliveryCall() const {
        if (filter) return {&DeliverFiltered, this};
        if (Handler) return Handler.Erased();
        return {&Ignore, this};
    }

    // The typed delivery (a name of its own, since TEventMessage may be IEventMessage itself).
    // `owner` keeps the message alive for handlers that want to hold on to it.
    void DeliverTyped(const std::shared_ptr<IEventMessage>& owner, TEventMessage& eventMessage) const {
        if (filter && !filter(owner, eventMessage)) return;
        if (Handler) Handler(owner, eventMessage);
    }

  private:
    static void DeliverFiltered(const void* self, void* message, const Detail::MessageOwner& owner) {
        const auto& subscription = *static_cast<const Subscription*>(self);
        auto& typed = *static_cast<TEventMessage*>(message);
        if (!subscription.filter.Call(owner, typed)) return;
        if (subscription.Handler) subscription.Handler.Call(owner, typed);
    }
    static void Ignore(const void*, void*, const Detail::MessageOwner&) {}

    const std::shared_ptr<SubscriptionReceipt> Receipt_;
    const EventMessageHandler<TEventMessage> Handler;
    const DeliveryConditionPredicate<TEventMessage> filter;
};

}  // namespace Orv::EventBus

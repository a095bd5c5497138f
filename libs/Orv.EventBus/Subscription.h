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

    void DeliverMatched(void* subscribed, const Detail::MessageOwner& owner) const override {
        auto& typed = *static_cast<TEventMessage*>(subscribed);
        if (filter && !filter.Call(owner, typed)) return;
        if (Handler) Handler.Call(owner, typed);
    }

    // The typed delivery (a name of its own, since TEventMessage may be IEventMessage itself).
    // `owner` keeps the message alive for handlers that want to hold on to it.
    void DeliverTyped(const std::shared_ptr<IEventMessage>& owner, TEventMessage& eventMessage) const {
        if (filter && !filter(owner, eventMessage)) return;
        if (Handler) Handler(owner, eventMessage);
    }

  private:
    const std::shared_ptr<SubscriptionReceipt> Receipt_;
    const EventMessageHandler<TEventMessage> Handler;
    const DeliveryConditionPredicate<TEventMessage> filter;
};

}  // namespace Orv::EventBus

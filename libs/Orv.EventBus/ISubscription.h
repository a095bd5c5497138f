// Library-internal: one entry of the bus's subscription list, seen without its message type.
#pragma once

#include <memory>
#include <typeindex>

#include "libs/Orv.EventBus/IEventMessage.h"
#include "libs/Orv.EventBus/SubscriptionReceipt.h"

namespace Orv::EventBus {

namespace Detail {

// The shared owner of a message being delivered, made into a shared pointer only for a handler or
// filter that takes one (most take a reference, and then a send costs no reference count).
class MessageOwner {
  public:
    template <class T>
    explicit MessageOwner(const std::shared_ptr<T>& message) : message_(&message), share_(&Share<T>) {}
    std::shared_ptr<IEventMessage> Get() const { return share_(message_); }

  private:
    template <class T>
    static std::shared_ptr<IEventMessage> Share(const void* message) {
        const auto& typed = *static_cast<const std::shared_ptr<T>*>(message);
        return std::shared_ptr<IEventMessage>(typed, static_cast<IEventMessage*>(typed.get()));
    }
    const void* message_;
    std::shared_ptr<IEventMessage> (*share_)(const void*);
};

}  // namespace Detail

class ISubscription {
  public:
    virtual ~ISubscription() = default;
    virtual std::type_index EventMessageType() const = 0;
    virtual const std::shared_ptr<SubscriptionReceipt>& Receipt() const = 0;
    // Offers a message; does nothing unless it is an instance of the subscribed type.
    virtual void Deliver(const std::shared_ptr<IEventMessage>& eventMessage) const = 0;
    // The bus's own delivery, once its type test has matched: `subscribed` is the address of the
    // message's subobject of the subscribed type, so no run-time cast is needed.
    virtual void DeliverMatched(void* subscribed, const Detail::MessageOwner& owner) const = 0;
};

}  // namespace Orv::EventBus

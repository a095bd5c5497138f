// Library-internal: one entry of the bus's subscription list, seen without its message type.
#pragma once

#include <memory>
#include <typeindex>

#include "libs/Orv.EventBus/IEventMessage.h"
#include "libs/Orv.EventBus/SubscriptionReceipt.h"

namespace Orv::EventBus {

class ISubscription {
  public:
    virtual ~ISubscription() = default;
    virtual std::type_index EventMessageType() const = 0;
    virtual const std::shared_ptr<SubscriptionReceipt>& Receipt() const = 0;
    // Offers a message; does nothing unless it is an instance of the subscribed type.
    virtual void Deliver(const std::shared_ptr<IEventMessage>& eventMessage) const = 0;
};

}  // namespace Orv::EventBus

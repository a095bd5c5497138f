// What Subscribe hands back: the only way to remove that one subscription again.
// Receipts are told apart by identity, never by content: two subscriptions to the same message
// type get two different receipts, which is why they are shared objects and not copyable values.
#pragma once

#include <typeindex>

namespace Orv::EventBus {

class SubscriptionReceipt final {
  public:
    explicit SubscriptionReceipt(std::type_index eventMessageType) : eventMessageType_(eventMessageType) {}
    SubscriptionReceipt(const SubscriptionReceipt&) = delete;
    SubscriptionReceipt& operator=(const SubscriptionReceipt&) = delete;

    // The message type the subscription was made for.
    std::type_index EventMessageType() const { return eventMessageType_; }

  private:
    const std::type_index eventMessageType_;
};

}  // namespace Orv::EventBus

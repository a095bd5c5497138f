// What game components get from EventBus::Subscribe and hand back to EventBus::Unsubscribe.
// Copies name the same subscription: identity is that of the wrapped library receipt.
#pragma once

#include <memory>
#include <utility>

#include "libs/Orv.EventBus/SubscriptionReceipt.h"

class SubscriptionReceipt {
  public:
    SubscriptionReceipt() = default;
    explicit SubscriptionReceipt(std::shared_ptr<Orv::EventBus::SubscriptionReceipt> receipt)
        : receipt_(std::move(receipt)) {}

    const std::shared_ptr<Orv::EventBus::SubscriptionReceipt>& Receipt() const { return receipt_; }

    bool operator==(const SubscriptionReceipt&) const = default;

  private:
    std::shared_ptr<Orv::EventBus::SubscriptionReceipt> receipt_;
};

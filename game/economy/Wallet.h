// Wallet: the balance of one currency. Only its own operations change the balance, and each
// change raises OnChanged; the wallet system's save handler is always the first subscriber, so the
// file is written before any view re-renders. Nobody looks wallets up: their owners learn them
// from WalletWasLoaded.
//
// Amounts are meant to be zero or more and are not checked; the arithmetic saturates at the int
// range instead of wrapping, so a balance never jumps from very rich to negative.
#pragma once

#include <cstdint>

#include "game/core/IViewable.h"

class Wallet : public IViewable {
  public:
    // The starting balance, set without a notification.
    explicit Wallet(std::int32_t balance) : balance_(balance) {}

    std::int32_t Balance() const { return balance_; }

    // False, and nothing changes, when the balance is below `amount`; otherwise takes it away,
    // notifies and returns true.
    bool Spend(std::int32_t amount);
    bool CanAfford(std::int32_t amount) const { return balance_ >= amount; }
    // Adds `amount` (up to the largest int) and notifies, also for 0.
    void Add(std::int32_t amount);

  private:
    std::int32_t balance_;
};

/*
 * Stores the new balance first and raises OnChanged afterwards, so a subscriber that reads
 * Balance() gets the new value.
 */
#include "game/economy/Wallet.h"

#include "game/economy/Saturating.h"

bool Wallet::Spend(std::int32_t amount) {
    if (balance_ < amount) return false;
    balance_ = Saturating::Subtract(balance_, amount);
    OnChanged.Invoke();
    return true;
}

void Wallet::Add(std::int32_t amount) {
    balance_ = Saturating::Add(balance_, amount);
    OnChanged.Invoke();
}

/*
 * Drops remembered subscriptions on request or on destruction, whichever comes first.
 */
#include "game/core/BusSubscriber.h"

BusSubscriptions::~BusSubscriptions() {
    UnsubscribeAll();
}

void BusSubscriptions::UnsubscribeAll() {
    // Emptied before any unsubscribing, so a repeated call, as from OnDestroy and then the
    // destructor, finds nothing left.
    auto entries = std::move(entries_);
    entries_.clear();
    for (auto& e : entries)
        if (EventBus* bus = e.bus.get()) bus->Bus().Unsubscribe(e.receipt.Receipt());
}

void BusSubscriber::OnDestroy() {
    subscriptions_.UnsubscribeAll();
}

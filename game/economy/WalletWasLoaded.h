// WalletWasLoaded: the announcement of one currency's wallet, sent by the wallet system once per
// currency right after the save data is read. It is the only way to learn a wallet, so whoever
// needs one subscribes before the save data is announced. The message shares the wallet: a
// receiver may keep it for as long as it likes.
#pragma once

#include <memory>

#include "game/core/Message.h"
#include "game/economy/Currency.h"
#include "game/economy/Wallet.h"

class WalletWasLoaded : public Message {
  public:
    using EventBases = Orv::EventBus::Bases<WalletWasLoaded, Message>;

    WalletWasLoaded(std::shared_ptr<::Currency> currency, std::shared_ptr<::Wallet> wallet)
        : currency_(std::move(currency)), wallet_(std::move(wallet)) {}

    // (The accessors carry the types' names, so the types are spelled ::Currency and ::Wallet here.)
    const std::shared_ptr<::Currency>& Currency() const { return currency_; }
    const std::shared_ptr<::Wallet>& Wallet() const { return wallet_; }

  private:
    std::shared_ptr<::Currency> currency_;
    std::shared_ptr<::Wallet> wallet_;
};

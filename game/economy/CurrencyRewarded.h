// CurrencyRewarded: the announcement that a won level paid `amount` of `currency`. Nothing in the
// game acts on it; the message log prints its text ("30 coins(s) awarded").
#pragma once

#include <cstdint>
#include <memory>

#include "game/core/Message.h"
#include "game/economy/Currency.h"

class CurrencyRewarded : public Message {
  public:
    using EventBases = Orv::EventBus::Bases<CurrencyRewarded, Message>;

    CurrencyRewarded(std::int32_t amount, std::shared_ptr<Currency> currency);

    std::int32_t amount;
    std::shared_ptr<Currency> currency;
};

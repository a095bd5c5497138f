/*
 * Composes the message's log text at construction.
 */
#include "game/economy/CurrencyRewarded.h"

#include <string>

CurrencyRewarded::CurrencyRewarded(std::int32_t amount, std::shared_ptr<Currency> currency)
    : amount(amount), currency(std::move(currency)) {
    // `this->` matters: the plain name means the parameter, already moved from.
    logMessage = std::to_string(this->amount) + " " + (this->currency ? this->currency->ToString() : "null") +
                 "(s) awarded";
}

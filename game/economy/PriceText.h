// The price text of shop entries and the quick-buy offer: the currency's inline glyph and the
// cost, "<sprite=0> 60", which the rich-text label draws as the coin followed by the number.
#pragma once

#include <cstdint>
#include <string>

class Currency;

std::string PriceText(const Currency* currency, std::int32_t cost);

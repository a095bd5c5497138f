/*
 * Puts a sprite tag before the cost; a null currency falls back to glyph 0.
 */
#include "game/economy/PriceText.h"

#include "game/economy/Currency.h"

std::string PriceText(const Currency* currency, std::int32_t cost) {
    const int glyph = currency ? currency->TmpSpriteIndex() : 0;
    return "<sprite=" + std::to_string(glyph) + "> " + std::to_string(cost);
}

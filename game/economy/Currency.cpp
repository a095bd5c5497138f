/*
 * Describes the currency's authored fields and derives its name from the asset.
 */
#include "game/economy/Currency.h"

#include "game/economy/AssetName.h"

void Currency::Describe(Engine::Fields<Currency>& f) {
    f("icon", &Currency::icon)("tmpSpriteIndex", &Currency::tmpSpriteIndex);
}

std::string Currency::Name() const {
    return AssetName(*this);
}

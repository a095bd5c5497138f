/*
 * Names the fields read from the asset and derives the item's name from its path, so renaming the
 * file renames the item.
 */
#include "game/economy/CosmeticsItem.h"

#include "game/economy/AssetName.h"

void CosmeticsItem::Describe(Engine::Fields<CosmeticsItem>& f) {
    f("cost", &CosmeticsItem::cost)("sprite", &CosmeticsItem::sprite)("category", &CosmeticsItem::category);
}

std::string CosmeticsItem::Name() const {
    return AssetName(*this);
}

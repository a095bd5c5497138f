// CosmeticsItemCategory: a data asset, one per slot the character wears an item in. Its asset name
// matters: the quick-buy offer opens the shop named "Watches", "Suits" or "Rings". `associatedItems`
// lists the items of the category in shop order; each of them names this category back, so the
// list holds them weakly (the asset cache and the catalogue keep them alive).
//
//   { "type": "CosmeticsItemCategory",
//     "associatedItems": [{"asset": "economy/items/watch_plastic"}, ...] }
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/reflect/Asset.h"
#include "engine/reflect/Fields.h"

class CosmeticsItem;

class CosmeticsItemCategory : public Engine::Asset {
  public:
    std::vector<std::weak_ptr<CosmeticsItem>> associatedItems;

    static void Describe(Engine::Fields<CosmeticsItemCategory>& f);
    // Every entry must name an item: a ContentError naming the file and the entry otherwise.
    void OnLoaded() override;

    // The items for display, in authored order. (Made on each call: kept, they would hold the
    // items, and so this category, alive for ever.)
    std::vector<std::shared_ptr<CosmeticsItem>> Items() const;
    // The asset's name, e.g. "Watches".
    std::string Name() const;
    std::string ToString() const override { return Name(); }
};

// CosmeticsItem: a data asset, one per thing the shop sells. An item costing 0 or less is owned
// from the start. Its picture is shown in the shop; its category is the slot it is worn in.
//
//   { "type": "CosmeticsItem", "cost": 60, "sprite": {"asset": "art/items/watch_steel"},
//     "category": {"asset": "economy/categories/Watches"} }
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/reflect/Asset.h"
#include "engine/reflect/Fields.h"
#include "engine/render/Sprite.h"
#include "game/economy/CosmeticsItemCategory.h"

class CosmeticsItem : public Engine::Asset {
  public:
    // Price in the shop currency.
    std::int32_t cost = 100;
    std::shared_ptr<Engine::Sprite> sprite;
    std::shared_ptr<CosmeticsItemCategory> category;

    static void Describe(Engine::Fields<CosmeticsItem>& f);

    // The asset's name, e.g. "watch_steel".
    std::string Name() const;
    std::int32_t Cost() const { return cost; }
    const std::shared_ptr<Engine::Sprite>& Sprite() const { return sprite; }
    const std::shared_ptr<CosmeticsItemCategory>& Category() const { return category; }
    std::string ToString() const override { return Name(); }
};

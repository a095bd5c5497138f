// CosmeticsShopPanel: fills a shop panel with one entry per item of its category, in the category's
// order, laid out in a grid from the top-left of this object's rectangle. Each entry is a copy of
// `entryTemplate`, whose CosmeticsItemView gets the item before the copy wakes, so adding an item
// to the shop takes no scene editing: its asset, its catalogue entry and its category entry.
//
// The template's root is authored inactive, so that a copy only wakes once it has its item. The
// panel builds its entries when it first wakes, that is when the shop is first opened, after the
// save data has been loaded.
#pragma once

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "game/economy/CosmeticsItemCategory.h"

class CosmeticsShopPanel : public Engine::Component {
  public:
    std::shared_ptr<CosmeticsItemCategory> category;
    Engine::Ref<Engine::GameObject> entryTemplate;
    int columns = 3;
    // One entry's size and the gaps between entries, in reference pixels.
    Engine::Vector2 cellSize{190, 190};
    Engine::Vector2 spacing{12, 12};

    static void Describe(Engine::Fields<CosmeticsShopPanel>& f);

    void Awake() override;
};

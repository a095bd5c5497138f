/*
 * Checks the category's item list once loaded and turns its weak entries into owning pointers on
 * request.
 */
#include "game/economy/CosmeticsItemCategory.h"

#include "engine/reflect/Content.h"
#include "engine/reflect/ReadContext.h"
#include "game/economy/AssetName.h"
#include "game/economy/CosmeticsItem.h"

void CosmeticsItemCategory::Describe(Engine::Fields<CosmeticsItemCategory>& f) {
    f("associatedItems", &CosmeticsItemCategory::associatedItems);
}

void CosmeticsItemCategory::OnLoaded() {
    // Stops at the first bad entry and reports its index. The check needs the items to be alive
    // already, since an expired pointer looks the same as one never set.
    for (std::size_t i = 0; i < associatedItems.size(); ++i)
        if (associatedItems[i].expired())
            throw Engine::ContentError(Engine::Content::AssetFile(assetPath), "",
                                       "CosmeticsItemCategory.associatedItems[" + std::to_string(i) + "]",
                                       "no item set");
}

std::vector<std::shared_ptr<CosmeticsItem>> CosmeticsItemCategory::Items() const {
    std::vector<std::shared_ptr<CosmeticsItem>> items;
    items.reserve(associatedItems.size());
    // An item that is gone is skipped, so the result may be shorter than associatedItems and its
    // positions need not match; the order is kept.
    for (const auto& entry : associatedItems)
        if (auto item = entry.lock()) items.push_back(std::move(item));
    return items;
}

std::string CosmeticsItemCategory::Name() const {
    return AssetName(*this);
}

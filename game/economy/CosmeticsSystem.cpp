/*
 * Holds ownership and equipment in memory and mirrors both into the save data. Two messages make
 * it ready: SaveGameLoaded fills the lists through Load, and WalletWasLoaded supplies the wallet
 * that purchases spend from. TryEquip is the way in for a purchase, passing through TryUnlock and
 * then Equip, and Equip is what saves. Items are compared by pointer throughout and become
 * catalogue positions only when written to the save data, so reordering the catalogue changes what
 * existing saves mean.
 */
#include "game/economy/CosmeticsSystem.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "game/economy/AuthoredLists.h"
#include "game/economy/WalletWasLoaded.h"
#include "game/progression/SaveGameLoaded.h"
#include "game/progression/SaveGameSystem.h"

void CosmeticsSystem::Describe(Engine::Fields<CosmeticsSystem>& f) {
    f("items", &CosmeticsSystem::items)("usedCurrency", &CosmeticsSystem::usedCurrency);
}

void CosmeticsSystem::Awake() {
    CheckCatalogue();
    subscriptions_.Subscribe<SaveGameLoaded>([this](SaveGameLoaded& message) {
        // Announced data that is absent reads as a record without lists.
        SaveFileData none;
        Load(message.saveGameData ? *message.saveGameData : none);
    });
    subscriptions_.Subscribe<WalletWasLoaded>(
        [this](WalletWasLoaded& message) { wallet_ = message.Wallet(); },
        [this](WalletWasLoaded& message) { return message.Currency() == usedCurrency; });
}

void CosmeticsSystem::OnDestroy() {
    subscriptions_.UnsubscribeAll();
}

void CosmeticsSystem::CheckCatalogue() const {
    const std::string field = "CosmeticsSystem.items";
    // Comes first because the loop below dereferences each entry without a check.
    AuthoredLists::CheckListedOnce(*this, field, "item", items);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string at = field + "[" + std::to_string(i) + "]";
        const auto& category = items[i]->Category();
        // Relies on Fail not returning, since category is dereferenced right after.
        if (!category) AuthoredLists::Fail(*this, at, "item \"" + items[i]->assetPath + "\" has no category");
        // The shop shows a category's list and saves by catalogue position: an item in only one of
        // the two could be bought without a slot to keep it, or never be offered at all.
        auto listed = category->Items();
        if (std::find(listed.begin(), listed.end(), items[i]) == listed.end())
            AuthoredLists::Fail(*this, at,
                                "item \"" + items[i]->assetPath +
                                    "\" is missing from the associatedItems of its category \"" +
                                    category->assetPath + "\"");
        // The reverse check: each item the category shows must have a catalogue position, or
        // TryEquip would refuse it.
        for (const auto& shown : listed)
            if (IndexOf(shown.get()) < 0)
                AuthoredLists::Fail(*this, field,
                                    "item \"" + shown->assetPath + "\" of category \"" + category->assetPath +
                                        "\" is not in the catalogue");
    }
}

std::int32_t CosmeticsSystem::IndexOf(const CosmeticsItem* item) const {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == item) return static_cast<std::int32_t>(i);
    return -1;
}

bool CosmeticsSystem::IsUnlocked(const CosmeticsItem* item) const {
    if (!item || !unlockStatus_) return false;
    auto it = unlockStatus_->find(item);
    return it != unlockStatus_->end() && it->second;
}

bool CosmeticsSystem::CanAfford(const CosmeticsItem* item) const {
    return item && wallet_ && wallet_->CanAfford(item->Cost());
}

// Stops at the first entry of the item's category, which is enough because Equip keeps one entry
// per category.
bool CosmeticsSystem::IsEquipped(const CosmeticsItem* item) const {
    if (!item || !item->Category() || !equippedItems_) return false;
    for (const auto& [category, worn] : *equippedItems_)
        if (category == item->Category().get()) return worn.get() == item;
    return false;
}

bool CosmeticsSystem::TryEquip(const std::shared_ptr<CosmeticsItem>& item) {
    if (!item || !IsReady() || IndexOf(item.get()) < 0) return false;
    // An item already owned skips the wallet. Choosing the worn item again therefore costs
    // nothing, but still saves and raises both events.
    if (!IsUnlocked(item.get()) && !TryUnlock(item)) return false;
    Equip(item);
    OnItemEquipped.Invoke(item);
    return true;
}

// Records ownership in memory only. It reaches the save data through the Save in Equip, so a
// caller must go on to Equip after a successful purchase.
bool CosmeticsSystem::TryUnlock(const std::shared_ptr<CosmeticsItem>& item) {
    if (IsUnlocked(item.get())) return true;
    if (!unlockStatus_ || !wallet_) return false;
    // Ownership is set only after the wallet accepts the cost, so a refused payment leaves
    // everything unchanged.
    if (!wallet_->Spend(item->Cost())) return false;
    (*unlockStatus_)[item.get()] = true;
    OnChanged.Invoke();
    return true;
}

// Checks neither ownership nor catalogue membership: TryEquip does so for the player, and Load
// passes only catalogue items.
void CosmeticsSystem::Equip(const std::shared_ptr<CosmeticsItem>& item) {
    if (!equippedItems_) equippedItems_.emplace();
    const CosmeticsItemCategory* category = item->Category().get();
    auto slot = std::find_if(equippedItems_->begin(), equippedItems_->end(),
                             [category](const auto& entry) { return entry.first == category; });
    if (slot != equippedItems_->end())
        slot->second = item;
    else
        equippedItems_->emplace_back(category, item);
    // Saved before listeners are told, so they find the save data already up to date.
    Save();
    OnChanged.Invoke();
}

void CosmeticsSystem::Load(SaveFileData& data) {
    // Both lists start afresh, so a second load keeps nothing of the first.
    unlockStatus_.emplace();
    equippedItems_.emplace();
    if (data.unlockedItems.size() > items.size())
        // Never silently: the extra entries stay in the file until the next save of the lists.
        Engine::Log::Info("Save data holds " + std::to_string(data.unlockedItems.size()) +
                          " unlocked-item entries for a catalogue of " + std::to_string(items.size()) +
                          "; the extra ones are dropped at the next save");
    // Must finish before the equip loop: each Equip saves, and Save would otherwise write items
    // not yet filled in as not owned. For costs 0, 50, 80 and saved flags {false, true}, the first
    // two items are owned and the third is not.
    for (std::size_t i = 0; i < items.size(); ++i)
        (*unlockStatus_)[items[i].get()] =
            items[i]->Cost() <= 0 || (i < data.unlockedItems.size() && data.unlockedItems[i]);
    // Equip saves, which replaces the list being read: walk a copy.
    const std::vector<std::int32_t> equipped = data.equippedItems;
    for (std::int32_t index : equipped) {
        if (index < 0 || index >= static_cast<std::int32_t>(items.size())) {
            Engine::Log::Info("Save data names equipped item " + std::to_string(index) +
                              " outside the catalogue of " + std::to_string(items.size()) +
                              " items; it is skipped");
            continue;
        }
        Equip(items[static_cast<std::size_t>(index)]);
    }
    // Needed even after the equips above, since a save with nothing worn raises no other
    // notification.
    OnChanged.Invoke();
}

// Rebuilds both lists from memory. With four items, of which 0 and 3 are owned and worn in
// different categories, it writes {true, false, false, true} and the positions 0 and 3 in the
// order of equippedItems_.
void CosmeticsSystem::Save() {
    SaveFileData& data = SaveGameSystem::Data();
    data.unlockedItems.assign(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) data.unlockedItems[i] = IsUnlocked(items[i].get());
    data.equippedItems.clear();
    if (equippedItems_)
        for (const auto& [category, worn] : *equippedItems_)
            data.equippedItems.push_back(IndexOf(worn.get()));
    SaveGameSystem::Save();
}

// CosmeticsSystem: the shop's model. It knows the catalogue, which items the player owns and which
// one is worn in each category, buys items with the wallet of the shop currency and wears them,
// and keeps ownership and equipment in the save data by catalogue position.
//
// Loading (on SaveGameLoaded): every item costing 0 or less is owned, others as the saved
// `unlockedItems` say (a missing entry: not owned); the saved `equippedItems` are worn again in
// order (an index outside the catalogue is skipped, a later item of a category replaces an earlier
// one, ownership is not asked), each re-equip saving once; then OnChanged.
//
// A purchase through TryEquip runs, in this order: the wallet spends and saves the balances,
// OnChanged (ownership), the item is worn and both lists are saved, OnChanged (equipment),
// OnItemEquipped. Equipment only ever changes within a category; nothing is ever taken off.
//
// Before the save data is loaded, or before the wallet of `usedCurrency` is announced, TryEquip
// changes nothing and answers false; so does it for an item outside the catalogue (its ownership
// would have no slot in the save file). An empty or twice-listed catalogue entry, an item without
// category, and a category whose list disagrees with the catalogue are content errors at creation.
//
// Lives in the core scene; subscribes before the save data is announced, after the wallet system.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/reflect/Fields.h"
#include "game/core/BusSubscriber.h"
#include "game/core/IViewable.h"
#include "game/core/SceneSingleton.h"
#include "game/economy/CosmeticsItem.h"
#include "game/economy/CosmeticsItemCategory.h"
#include "game/economy/Currency.h"
#include "game/economy/Wallet.h"

class SaveFileData;

class CosmeticsSystem : public SceneSingleton<CosmeticsSystem>, public IViewable {
  public:
    using ItemDelegate = Engine::Event<const std::shared_ptr<CosmeticsItem>&>;

    // Raised when the player wears an item through TryEquip (never by loading).
    ItemDelegate OnItemEquipped;
    // The catalogue: an item's position here is its index in the save data.
    std::vector<std::shared_ptr<CosmeticsItem>> items;
    std::shared_ptr<::Currency> usedCurrency;

    static void Describe(Engine::Fields<CosmeticsSystem>& f);

    const std::vector<std::shared_ptr<CosmeticsItem>>& Items() const { return items; }
    const std::shared_ptr<::Currency>& Currency() const { return usedCurrency; }

    // The player owns the item. False for no item, and before the first load.
    bool IsUnlocked(const CosmeticsItem* item) const;
    // The shop wallet holds at least the item's cost. False while no wallet is known.
    bool CanAfford(const CosmeticsItem* item) const;
    // The item is the worn one of its category. False for no item, no category, before loading.
    bool IsEquipped(const CosmeticsItem* item) const;
    // Buys the item if it is not owned yet, then wears it. False when nothing happened.
    bool TryEquip(const std::shared_ptr<CosmeticsItem>& item);
    // Loaded, and the wallet known: purchases and equips can happen.
    bool IsReady() const { return unlockStatus_.has_value() && wallet_ != nullptr; }
    // The catalogue position of the item, or -1.
    std::int32_t IndexOf(const CosmeticsItem* item) const;

    void Awake() override;
    void OnDestroy() override;

  private:
    bool TryUnlock(const std::shared_ptr<CosmeticsItem>& item);
    void Equip(const std::shared_ptr<CosmeticsItem>& item);
    void Load(SaveFileData& data);
    void Save();
    void CheckCatalogue() const;

    std::optional<std::map<const CosmeticsItem*, bool>> unlockStatus_;
    // The worn item of each category, in the order the categories first got one since loading.
    std::optional<std::vector<std::pair<const CosmeticsItemCategory*, std::shared_ptr<CosmeticsItem>>>>
        equippedItems_;
    std::shared_ptr<::Wallet> wallet_;
    BusSubscriptions subscriptions_;
};

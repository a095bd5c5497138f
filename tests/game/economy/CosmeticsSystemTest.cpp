/*
 * Boots a core scene built in code on top of a real save file and checks how the cosmetics system
 * loads, sells and puts on items, and how it refuses a spoiled catalogue. A test that needs a
 * saved state writes the record first, because the boot frame reads it; a test that wants to see
 * loading itself hooks in through `author`, which runs before anything wakes. Purchases are judged
 * by a journal whose lines carry the file's contents at the moment of the callback, so one
 * comparison covers both the order of notifications and what was already saved at each.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/reflect/ReadContext.h"
#include "tests/game/economy/EconomyWorld.h"
#include "tests/game/progression/ProgressionFixture.h"

namespace {

using Journal = std::vector<std::string>;

// Catalogue indices of the test catalogue.
enum : std::size_t { WatchPlastic, WatchSteel, WatchGold, RingBand, RingSilver, RingDiamond };

// The callbacks capture `this`, so a world must stay where it was constructed and must not be
// copied or moved.
struct CosmeticsWorld : EconomyWorld {
    Journal journal;
    // Writes `record` as the save file, boots, and starts journaling what the shop does.
    explicit CosmeticsWorld(std::optional<SaveFileData> record = std::nullopt) {
        // The record has to be on disk before Boot, whose first frame does the loading.
        if (record) WriteSave(*record);
        Boot();
        // Subscribed after Boot, so the changes made by loading itself stay out of the journal.
        // Saved() reads the file inside the callback and therefore shows what had been written by
        // the time of the notification.
        cosmetics->OnChanged.Add([this] { journal.push_back("OnChanged " + Saved()); });
        cosmetics->OnItemEquipped.Add([this](const std::shared_ptr<CosmeticsItem>& item) {
            journal.push_back("OnItemEquipped " + item->Name());
        });
        // Coins() looks the wallet up with at(), which throws when there is none, so this too has
        // to come after Boot.
        Coins()->OnChanged.Add([this] { journal.push_back("balance " + Saved()); });
    }
    // What the file holds: the balance, the ownership list and the worn indices.
    static std::string Saved() {
        // With 40 coins, items 0, 1 and 3 owned and item 1 worn, the result is "40 [110100] {1}".
        // A file without currencies gives "-" for the balance, and only the first currency is
        // shown.
        auto disk = OnDisk();
        if (!disk) return "(no file)";
        std::string text = disk->currencies.empty() ? "-" : std::to_string(disk->currencies[0]);
        text += " [";
        for (bool b : disk->unlockedItems) text += b ? "1" : "0";
        text += "] {";
        for (std::size_t i = 0; i < disk->equippedItems.size(); ++i)
            text += (i ? "," : "") + std::to_string(disk->equippedItems[i]);
        return text + "}";
    }
};

// Fills in one balance only. The first slot belongs to coins, since the world lists coins before
// gems; the other fields of the record keep their defaults.
SaveFileData Record(std::int32_t coins, std::vector<bool> unlocked = {},
                    std::vector<std::int32_t> equipped = {}) {
    SaveFileData d;
    d.currencies = {coins};
    d.unlockedItems = std::move(unlocked);
    d.equippedItems = std::move(equipped);
    return d;
}

using CosmeticsSystemTest = ProgressionTest;

// Cost 0 alone makes an item owned: that is items 0 and 3 here. Owning does not imply wearing, and
// starting up does not by itself create a save file.
TEST_F(CosmeticsSystemTest, FirstStartOwnsTheFreeItemsWearsNothingAndWritesNothing) {
    CosmeticsWorld world;
    for (std::size_t i = 0; i < world.catalogue.items.size(); ++i) {
        EXPECT_EQ(world.cosmetics->IsUnlocked(world.Item(i).get()), world.Item(i)->cost == 0) << i;
        EXPECT_FALSE(world.cosmetics->IsEquipped(world.Item(i).get())) << i;
    }
    EXPECT_FALSE(EconomyWorld::OnDisk().has_value());
}

TEST_F(CosmeticsSystemTest, APurchaseSpendsSavesAndNotifiesInTheStatedOrder) {
    CosmeticsWorld world(Record(65));
    ASSERT_TRUE(world.cosmetics->TryEquip(world.Item(WatchSteel)));
    // The price of 25 turns 65 coins into 40. The lists in the file stay as empty as the record
    // had them until the equip, which writes one flag per catalogue item: the free items 0 and 3
    // together with the bought item 1.
    EXPECT_EQ(world.journal, (Journal{
                                 "balance 40 [] {}",    // the spend is saved before anything else
                                 "OnChanged 40 [] {}",  // ownership: not saved until the equip
                                 "OnChanged 40 [110100] {1}",
                                 "OnItemEquipped watch_steel",
                             }));
    EXPECT_TRUE(world.cosmetics->IsEquipped(world.Item(WatchSteel).get()));
    EXPECT_FALSE(world.cosmetics->IsEquipped(world.Item(WatchPlastic).get()));
}

TEST_F(CosmeticsSystemTest, WearingAnOwnedItemSpendsNothingAndStillSavesAndNotifiesBoth) {
    CosmeticsWorld world(Record(10));
    ASSERT_TRUE(world.cosmetics->TryEquip(world.Item(RingBand)));
    ASSERT_TRUE(world.cosmetics->TryEquip(world.Item(WatchPlastic)));
    ASSERT_TRUE(world.cosmetics->TryEquip(world.Item(RingBand)));  // already worn: the same again
    // No "balance" line may appear, as nothing is spent. The worn list keeps the order in which
    // items were put on, and wearing the ring again neither moves it to the end nor adds a second
    // 3.
    EXPECT_EQ(world.journal, (Journal{"OnChanged 10 [100100] {3}", "OnItemEquipped ring_band",
                                      "OnChanged 10 [100100] {3,0}", "OnItemEquipped watch_plastic",
                                      "OnChanged 10 [100100] {3,0}", "OnItemEquipped ring_band"}));
}

TEST_F(CosmeticsSystemTest, AnItemCostingExactlyTheBalanceLeavesZero) {
    CosmeticsWorld world(Record(30));
    // The price equals the balance, 30 against 30, so this fails if the check asks for more money
    // than the price.
    EXPECT_TRUE(world.cosmetics->TryEquip(world.Item(RingSilver)));
    EXPECT_EQ(world.Coins()->Balance(), 0);
    EXPECT_TRUE(world.cosmetics->IsEquipped(world.Item(RingSilver).get()));
}

TEST_F(CosmeticsSystemTest, TooLittleMoneyChangesNothingAndWritesNoFile) {
    // One coin short of the gold watch's 60, with another watch of the same category already worn.
    CosmeticsWorld world(Record(59, {true, true}, {1}));
    const auto before = std::filesystem::last_write_time(EconomyWorld::SavePath());
    const std::string saved = CosmeticsWorld::Saved();
    world.journal.clear();
    EXPECT_FALSE(world.cosmetics->TryEquip(world.Item(WatchGold)));
    EXPECT_TRUE(world.journal.empty());
    EXPECT_EQ(world.Coins()->Balance(), 59);
    EXPECT_FALSE(world.cosmetics->IsUnlocked(world.Item(WatchGold).get()));
    // A refused purchase must not take off the item it would have replaced.
    EXPECT_TRUE(world.cosmetics->IsEquipped(world.Item(WatchSteel).get()));
    EXPECT_EQ(CosmeticsWorld::Saved(), saved);
    // Comparing the text alone would not notice a rewrite with identical contents, so the
    // modification time is compared as well.
    EXPECT_EQ(std::filesystem::last_write_time(EconomyWorld::SavePath()), before);
}

TEST_F(CosmeticsSystemTest, NothingCanBeBoughtOrWornBeforeTheSaveAndTheWalletAreKnown) {
    for (bool walletAnnounced : {false, true}) {
        // The plain world is used because CosmeticsWorld boots in its constructor, which would
        // skip the state between waking and loading.
        EconomyWorld world;
        if (!walletAnnounced)
            // A shop whose currency no wallet is announced for.
            world.author = [&world](Engine::Scene&) {
                // This runs after the world has set coins as the shop's currency and replaces it
                // with an asset that the wallet system does not list.
                world.cosmetics->usedCurrency = MakeAsset<Currency>("x");
            };
        // Loading and processing the scene without a Tick leaves the systems awake while
        // SaveGameLoaded has not gone out yet.
        world.runtime.LoadScene("Core", Engine::LoadSceneMode::Single);
        world.runtime.ProcessPendingScenes();
        // Not loaded yet.
        EXPECT_FALSE(world.cosmetics->TryEquip(world.Item(WatchPlastic)));
        EXPECT_FALSE(world.cosmetics->IsUnlocked(world.Item(WatchPlastic).get()));
        EXPECT_FALSE(world.cosmetics->IsEquipped(world.Item(WatchPlastic).get()));
        // The first frame sends SaveGameLoaded. From here the shop is ready only in the round
        // whose currency has a wallet, and wearing the free watch there creates the file.
        world.Tick();
        EXPECT_EQ(world.cosmetics->IsReady(), walletAnnounced);
        EXPECT_EQ(world.cosmetics->TryEquip(world.Item(WatchPlastic)), walletAnnounced);
        EXPECT_EQ(world.cosmetics->IsEquipped(world.Item(WatchPlastic).get()), walletAnnounced);
        EXPECT_EQ(EconomyWorld::OnDisk().has_value(), walletAnnounced);
        std::filesystem::remove_all(SaveGameSystem::Directory());
    }
}

TEST_F(CosmeticsSystemTest, AnItemOutsideTheCatalogueIsNeverBought) {
    CosmeticsWorld world(Record(500));
    auto stray = MakeAsset<CosmeticsItem>("economy/items/stray");
    // Cheap and with a valid category, so with 500 coins neither price nor category can be the
    // reason for the refusal.
    stray->cost = 10;
    stray->category = world.catalogue.watches;
    EXPECT_FALSE(world.cosmetics->TryEquip(stray));
    EXPECT_FALSE(world.cosmetics->TryEquip(nullptr));
    EXPECT_EQ(world.Coins()->Balance(), 500);
    EXPECT_TRUE(world.journal.empty());
}

TEST_F(CosmeticsSystemTest, LoadingFollowsTheSavedListsWhateverTheirLength) {
    // One saved record and what must come of it. The saved ownership flags are matched to items by
    // catalogue index, and so are the worn indices.
    struct Case {
        const char* name;
        std::vector<bool> unlocked;
        std::vector<std::int32_t> equipped;
        std::vector<bool> owned;  // per catalogue item after loading
        std::vector<std::size_t> worn;
        std::string savedAfterLoad;  // the file once loading is done
        // Taken after asking for the gold watch: 99 - 60 leaves 39, except where gold is already
        // owned and the balance stays 99.
        std::string savedAfterPurchase;
    };
    // With no worn indices, loading leaves the file as it was, even when its flag list is too
    // short or too long. Putting on a saved item rewrites it: {1, 2} wears steel, then gold in its
    // place, and the file ends up with six flags and {2}.
    const std::vector<Case> cases = {
        {"FreeItemsOwnedWhateverTheListSays",
         {false, true, false, false},
         {},
         {1, 1, 0, 1, 0, 0},
         {},
         "99 [0100] {}",
         "39 [111100] {2}"},
        {"ShorterListMeansNotOwned",
         {true, false},
         {},
         {1, 0, 0, 1, 0, 0},
         {},
         "99 [10] {}",
         "39 [101100] {2}"},
        {"LongerListHasItsExtraEntriesIgnoredUntilTheNextSave",
         {true, true, false, true, true, false, true, true},
         {},
         {1, 1, 0, 1, 1, 0},
         {},
         "99 [11011011] {}",
         "39 [111110] {2}"},
        {"LaterItemOfACategoryReplacesTheEarlierAndTheListIsRewritten",
         {true, true, true},
         {1, 2},
         {1, 1, 1, 1, 0, 0},
         {WatchGold},
         "99 [111100] {2}",
         "99 [111100] {2}"},
        {"IndicesOutsideTheCatalogueAreSkipped",
         {},
         {-1, 6, 4},
         {1, 0, 0, 1, 0, 0},
         {RingSilver},
         "99 [100100] {4}",
         "39 [101100] {4,2}"},
        {"AWornItemThatIsNotOwnedStaysWorn",
         {},
         {5},
         {1, 0, 0, 1, 0, 0},
         {RingDiamond},
         "99 [100100] {5}",
         "39 [101100] {5,2}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(SaveGameSystem::Directory());
        CosmeticsWorld world(Record(99, c.unlocked, c.equipped));
        for (std::size_t i = 0; i < c.owned.size(); ++i)
            EXPECT_EQ(world.cosmetics->IsUnlocked(world.Item(i).get()), c.owned[i]) << "item " << i;
        for (std::size_t i = 0; i < c.owned.size(); ++i) {
            bool worn = std::find(c.worn.begin(), c.worn.end(), i) != c.worn.end();
            EXPECT_EQ(world.cosmetics->IsEquipped(world.Item(i).get()), worn) << "item " << i;
        }
        EXPECT_EQ(CosmeticsWorld::Saved(), c.savedAfterLoad);
        // The result is not checked here because the file compared next shows whether coins were
        // spent and what is worn.
        world.cosmetics->TryEquip(world.Item(WatchGold));
        EXPECT_EQ(CosmeticsWorld::Saved(), c.savedAfterPurchase);
    }
}

TEST_F(CosmeticsSystemTest, LoadingWearsWithoutTheEquipNotification) {
    // Items 0 and 3 belong to different categories, so neither displaces the other and both are
    // put on again.
    SaveFileData record = Record(0, {}, {0, 3});
    EconomyWorld::WriteSave(record);
    EconomyWorld world;
    int equippedNotifications = 0, changes = 0;
    // The listeners must be in place before loading, which a subscription after Boot would miss.
    world.author = [&](Engine::Scene&) {
        world.cosmetics->OnItemEquipped.Add(
            [&](const std::shared_ptr<CosmeticsItem>&) { ++equippedNotifications; });
        world.cosmetics->OnChanged.Add([&] { ++changes; });
    };
    world.Boot();
    EXPECT_EQ(equippedNotifications, 0);
    EXPECT_EQ(changes, 3);  // one per re-equip, one at the end of loading
    EXPECT_TRUE(world.cosmetics->IsEquipped(world.Item(WatchPlastic).get()));
    EXPECT_TRUE(world.cosmetics->IsEquipped(world.Item(RingBand).get()));
}

// `spoil` gets the catalogue and the system's own list. The lists are separate vectors that share
// their items: pushing to one leaves the other alone, while changing an item shows in both.
// `field` must match exactly, `problem` only as a part of the message.
struct BadCatalogue {
    const char* name;
    std::function<void(Catalogue&, std::vector<std::shared_ptr<CosmeticsItem>>&)> spoil;
    const char* field;
    const char* problem;
};

class CatalogueErrors : public ProgressionTest, public ::testing::WithParamInterface<BadCatalogue> {};

TEST_P(CatalogueErrors, AreContentErrorsThatNameTheAsset) {
    EconomyWorld world;
    // Spoiling happens after the list has been handed to the system and before it wakes, so the
    // error has to come out of Boot.
    world.author = [&world](Engine::Scene&) { GetParam().spoil(world.catalogue, world.cosmetics->items); };
    try {
        world.Boot();
        FAIL() << "the catalogue was accepted";
    } catch (const Engine::ContentError& e) {
        EXPECT_EQ(e.ObjectPath(), "CosmeticsSystem");
        EXPECT_EQ(e.Field(), GetParam().field);
        EXPECT_NE(e.Problem().find(GetParam().problem), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueErrors,
    ::testing::Values(
        BadCatalogue{"ListedTwice", [](Catalogue& c, auto& items) { items.push_back(c.items[1]); },
                     "CosmeticsSystem.items[6]",
                     "\"economy/items/watch_steel\" is listed twice (first at [1])"},
        BadCatalogue{"EmptyEntry", [](Catalogue&, auto& items) { items[2] = nullptr; },
                     "CosmeticsSystem.items[2]", "no item set"},
        BadCatalogue{"NoCategory", [](Catalogue& c, auto&) { c.items[4]->category = nullptr; },
                     "CosmeticsSystem.items[4]", "\"economy/items/ring_silver\" has no category"},
        BadCatalogue{
            "MissingFromItsCategory", [](Catalogue& c, auto&) { c.rings->associatedItems.pop_back(); },
            "CosmeticsSystem.items[5]", "\"economy/items/ring_diamond\" is missing from the associatedItems"},
        BadCatalogue{"CategoryShowsAnItemOutsideTheCatalogue",
                     [](Catalogue& c, auto& items) {
                         // The diamond ring leaves the system's list but stays in its category's
                         // associatedItems. It then has no index to report, which is why the
                         // expected field names the whole list.
                         items.pop_back();
                         (void)c;
                     },
                     "CosmeticsSystem.items", "\"economy/items/ring_diamond\" of category"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

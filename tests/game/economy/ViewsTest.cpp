// The economy's views on a small main menu over the test core scene: balances and rewards, shop
// entries, the quick-buy offer with its hint, the "new" badge, the equip bursts and what the
// character wears.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/reflect/Content.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/economy/CosmeticsEquipFeedbackView.h"
#include "game/economy/CosmeticsIndicatorView.h"
#include "game/economy/CosmeticsItemView.h"
#include "game/economy/CosmeticsMaterial.h"
#include "game/economy/CosmeticsObject.h"
#include "game/economy/CosmeticsOnboardingView.h"
#include "game/economy/CosmeticsQuickBuyView.h"
#include "game/economy/CosmeticsShopPanel.h"
#include "game/economy/CurrencyRewardView.h"
#include "game/economy/WalletView.h"
#include "game/shell/MainUIPrototype.h"
#include "tests/game/economy/EconomyWorld.h"
#include "tests/game/progression/ProgressionFixture.h"

using Engine::GameObject;
namespace UI = Engine::UI;

namespace {

// Must follow the order in which Catalogue adds its items: the values index world.Item, the saved
// ownership flags and the saved worn indices.
enum : std::size_t { WatchPlastic, WatchSteel, WatchGold, RingBand, RingSilver, RingDiamond };

// The child is created in its parent's scene, so the helper works for any scene the parent was
// built in.
GameObject* Child(GameObject* parent, const std::string& name) {
    GameObject* child = GameObject::Create(name, parent->scene());
    child->SetParent(parent, false);
    return child;
}

// A shop entry's widgets, as the shop entry template has them.
struct Entry {
    // The pointers are borrowed from the scene and are usable only as long as the world and that
    // scene exist.
    CosmeticsItemView* view;
    UI::Image* image;
    UI::Text* price;
    UI::Button* button;
    GameObject *disabled, *worn;

    // Builds the widgets below `root` and then wires a view on `root` to them. `item` may be null,
    // which gives an entry that has nothing to sell.
    static Entry Make(GameObject* root, std::shared_ptr<CosmeticsItem> item) {
        Entry e{};
        e.image = Child(root, "Picture")->AddComponent<UI::Image>();
        e.price = Child(root, "Price")->AddComponent<UI::Text>();
        e.button = Child(root, "Card")->AddComponent<UI::Button>();
        e.disabled = Child(root, "Locked");
        e.worn = Child(root, "Worn");
        e.view = root->AddComponent<CosmeticsItemView>();
        e.view->item = std::move(item);
        e.view->image = e.image;
        e.view->costText = e.price;
        e.view->buyButton = e.button;
        e.view->disabledIndicator = e.disabled;
        e.view->equippedIndicator = e.worn;
        return e;
    }
};

// The quick-buy offer and its hint, again as borrowed pointers. No item is passed in: the view
// picks one itself, and the tests read it back through Item().
struct Offer {
    CosmeticsQuickBuyView* view;
    UI::Text* price;
    UI::Button* button;
    GameObject *disabled, *affordable;
    CosmeticsOnboardingView* hint;
};

Offer MakeOffer(Engine::Scene& s) {
    Offer o{};
    GameObject* root = GameObject::Create("Quick Buy", &s);
    o.price = Child(root, "Price")->AddComponent<UI::Text>();
    o.button = Child(root, "Card")->AddComponent<UI::Button>();
    o.disabled = Child(root, "Locked");
    o.affordable = Child(root, "Get It");
    o.view = root->AddComponent<CosmeticsQuickBuyView>();
    o.view->costText = o.price;
    o.view->buyButton = o.button;
    o.view->disabledIndicator = o.disabled;
    o.view->affordableIndicator = o.affordable;
    o.hint = GameObject::Create("Hint", &s)->AddComponent<CosmeticsOnboardingView>();
    // The hint sits on an object of its own and knows the offer only through this reference.
    o.hint->itemView = o.view;
    return o;
}

// `onboarded` is the saved mark that the hint has been shown; its default of false lets the hint
// appear.
SaveFileData Record(std::int32_t coins, std::vector<bool> unlocked = {},
                    std::vector<std::int32_t> equipped = {}, bool onboarded = false) {
    SaveFileData d;
    d.currencies = {coins};
    d.unlockedItems = std::move(unlocked);
    d.equippedItems = std::move(equipped);
    d.cosmeticsOnboardingShown = onboarded;
    return d;
}

using EconomyViewsTest = ProgressionTest;

TEST_F(EconomyViewsTest, WalletViewsShowTheirCurrencysBalanceAsAPlainNumber) {
    EconomyWorld::WriteSave(Record(1234));
    EconomyWorld world;
    // Not among the currencies given to the wallet system, so no wallet exists for it.
    std::shared_ptr<Currency> unknown = MakeAsset<Currency>("economy/currencies/tickets");
    unknown->icon = std::make_shared<Engine::Sprite>();
    world.catalogue.coins->icon = std::make_shared<Engine::Sprite>();
    UI::Text *coins = nullptr, *tickets = nullptr;
    UI::Image* ticketIcon = nullptr;
    world.menu = [&](Engine::Scene& s) {
        // Each tuple carries the addresses of the test's own pointers, so that the loop can hand
        // the widgets out. The cast gives the null the same type as &ticketIcon; without it the
        // two tuples would differ in type and could not form one list.
        for (auto [currency, text, icon] : {std::tuple{world.catalogue.coins, &coins, (UI::Image**)nullptr},
                                            std::tuple{unknown, &tickets, &ticketIcon}}) {
            GameObject* o = GameObject::Create("Balance", &s);
            auto* view = o->AddComponent<WalletView>();
            view->currency = currency;
            view->text = *text = Child(o, "Amount")->AddComponent<UI::Text>();
            (*text)->text = "authored";
            UI::Image* image = Child(o, "Icon")->AddComponent<UI::Image>();
            view->icon = image;
            if (icon) *icon = image;
        }
    };
    world.Boot();
    EXPECT_EQ(coins->text, "1234");
    EXPECT_EQ(tickets->text, "authored");  // no wallet announced for it
    // The icon comes from the currency asset, so it is shown even without a wallet, while the text
    // keeps its authored value.
    EXPECT_EQ(ticketIcon->sprite, unknown->icon);
    world.Coins()->Spend(1234);
    // No Tick in between: the view must follow the wallet's change at once.
    EXPECT_EQ(coins->text, "0");
    // A negative balance (never made by the game, but not refused when read) shows its sign.
    Wallet negative(-5);
    // The coins view was created first and is the one expected here, as the check on `coins` below
    // relies on it.
    WalletView* view = Engine::FindFirstObjectByType<WalletView>();
    // Binding has to render the new wallet's balance straight away, without waiting for a change.
    view->Bind(&negative);
    EXPECT_EQ(coins->text, "-5");
}

TEST_F(EconomyViewsTest, TheRewardViewShowsPlusZeroUntilAWinThenTheReward) {
    EconomyWorld world;
    UI::Text* text = nullptr;
    // The view goes into the core scene, not the menu, because its text is read after WinLevel has
    // gone on to a level.
    world.author = [&](Engine::Scene& s) {
        GameObject* o = GameObject::Create("Reward", &s);
        auto* view = o->AddComponent<CurrencyRewardView>();
        view->currency = world.catalogue.coins;
        view->text = text = Child(o, "Amount")->AddComponent<UI::Text>();
    };
    world.Boot();
    // Nothing has been paid in this core scene yet, so the current reward is 0. The win below is
    // at stage 0, which pays the first reward of 30.
    EXPECT_EQ(text->text, "+0");
    world.WinLevel();
    EXPECT_EQ(text->text, "+30");
}

TEST_F(EconomyViewsTest, ShopEntriesShowPriceOwnershipAffordabilityAndTheWornMark) {
    // 60 coins, with the plastic and steel watches saved as owned and steel worn: enough for gold
    // at exactly 60, too little for the diamond ring at 300.
    EconomyWorld::WriteSave(Record(60, {true, true}, {1}));
    EconomyWorld world;
    std::vector<Entry> entries;
    world.menu = [&](Engine::Scene& s) {
        for (std::size_t i = 0; i < world.catalogue.items.size(); ++i)
            entries.push_back(Entry::Make(GameObject::Create("Entry", &s), world.Item(i)));
    };
    world.Boot();
    // What an entry should look like. The price object is hidden for owned items, but its text is
    // still filled in, so `price` is checked in both states.
    struct Expect {
        bool priceShown, disabled, interactable, worn;
        const char* price;
    };
    auto check = [&](std::size_t i, Expect x) {
        SCOPED_TRACE("item " + std::to_string(i));
        const Entry& e = entries[i];
        EXPECT_EQ(e.price->gameObject()->activeSelf(), x.priceShown);
        EXPECT_EQ(e.price->text, x.price);
        EXPECT_EQ(e.disabled->activeSelf(), x.disabled);
        EXPECT_EQ(e.button->IsInteractable(), x.interactable);
        EXPECT_EQ(e.worn->activeSelf(), x.worn);
        // The text colour goes with the locked mark, not with ownership: an owned item keeps the
        // enabled colour.
        EXPECT_EQ(e.price->color, x.disabled ? e.view->textColorDisabled : e.view->textColorEnabled);
    };
    check(WatchPlastic, {false, false, true, false, "<sprite=0> 0"});  // free: no price, wearable
    check(WatchSteel, {false, false, true, true, "<sprite=0> 25"});    // owned and worn
    check(WatchGold, {true, false, true, false, "<sprite=0> 60"});     // exactly affordable
    check(RingDiamond, {true, true, false, false, "<sprite=0> 300"});  // too expensive
    // Buying the gold watch from its entry re-renders every entry.
    entries[WatchGold].button->Press();
    // The 60 coins are gone and the watch category has a new worn item, so steel loses its mark
    // but stays owned and wearable.
    check(WatchGold, {false, false, true, true, "<sprite=0> 60"});
    check(WatchSteel, {false, false, true, false, "<sprite=0> 25"});
    check(RingSilver, {true, true, false, false, "<sprite=0> 30"});  // the balance is 0 now
    EXPECT_EQ(world.Coins()->Balance(), 0);
}

TEST_F(EconomyViewsTest, AnEntryWithoutItemStaysInert) {
    EconomyWorld world;
    Entry entry{};
    world.menu = [&](Engine::Scene& s) { entry = Entry::Make(GameObject::Create("Entry", &s), nullptr); };
    world.Boot();
    // Pressing an entry without an item must neither crash nor equip anything; an equip would have
    // created the save file checked below.
    entry.button->Press();
    EXPECT_EQ(entry.price->text, "");
    EXPECT_FALSE(EconomyWorld::OnDisk().has_value());
}

TEST_F(EconomyViewsTest, TheOfferIsTheCheapestUnownedItemEarliestAmongEqualPrices) {
    // `offered` is empty when nothing is left to buy. `affordable` says whether the offer can be
    // pressed, not whether it is made: with 0 coins the steel watch is still offered.
    struct Case {
        std::int32_t coins;
        std::vector<bool> unlocked;
        std::int32_t silverCost;  // ring_silver's price for this case
        std::optional<std::size_t> offered;
        bool affordable;
    };
    // In order: steel at 25 beats silver at 30; with both at 25 the earlier steel wins, and 25
    // coins are just enough; with the first two watches owned, silver at 30 beats gold at 60; with
    // everything owned there is no offer.
    for (const Case& c : {Case{0, {}, 30, WatchSteel, false}, Case{25, {}, 25, WatchSteel, true},
                          Case{100, {true, true}, 30, RingSilver, true},
                          Case{0, {true, true, true, true, true, true}, 30, std::nullopt, false}}) {
        std::filesystem::remove_all(SaveGameSystem::Directory());
        EconomyWorld::WriteSave(Record(c.coins, c.unlocked));
        EconomyWorld world;
        // The item is shared with the system's list, so setting the price before Boot changes what
        // the shop sells.
        world.catalogue.items[RingSilver]->cost = c.silverCost;
        Offer offer{};
        world.menu = [&](Engine::Scene& s) { offer = MakeOffer(s); };
        world.Boot();
        EXPECT_EQ(offer.view->Open(), c.offered.has_value());
        if (!c.offered) {
            EXPECT_FALSE(offer.hint->Open());
            // The checks below need an offered item, and *c.offered on an empty optional would be
            // undefined.
            continue;
        }
        EXPECT_EQ(offer.view->Item(), world.Item(*c.offered));
        EXPECT_EQ(offer.view->CanAffort(), c.affordable);
        EXPECT_EQ(offer.button->IsInteractable(), c.affordable);
        EXPECT_EQ(offer.disabled->activeSelf(), !c.affordable);
        EXPECT_EQ(offer.affordable->activeSelf(), c.affordable);
        // The record leaves the hint unshown, so only affordability decides here: an offer that
        // cannot be paid for brings no hint.
        EXPECT_EQ(offer.hint->Open(), c.affordable);
    }
}

TEST_F(EconomyViewsTest, PressingTheOfferSwitchesToItsShopAndBuysOnceAfterTheDelay) {
    EconomyWorld::WriteSave(Record(100));
    EconomyWorld world;
    Offer offer{};
    GameObject *watchShop = nullptr, *ringShop = nullptr;
    world.menu = [&](Engine::Scene& s) {
        // The menu holds both shops, so the press can be seen to open the one that matches the
        // offered item's category.
        auto* menu = GameObject::Create("Menu", &s)->AddComponent<MainUIPrototype>();
        menu->showWatchShop = watchShop = GameObject::Create("Watch Shop", &s);
        menu->showRingShop = ringShop = GameObject::Create("Ring Shop", &s);
        offer = MakeOffer(s);
    };
    world.Boot();
    ASSERT_EQ(offer.view->Item(), world.Item(WatchSteel));
    int clicks = 0;
    // Counts presses as the view reports them, including those that start no purchase.
    offer.view->OnClick.Add([&] { ++clicks; });
    offer.button->Press();
    EXPECT_TRUE(watchShop->activeSelf());
    EXPECT_FALSE(ringShop->activeSelf());
    EXPECT_FALSE(offer.hint->Open());  // the press hides the hint
    // Ten frames of 1/60 s are about 0.17 s, well inside the delay of half a second. If these
    // presses restarted or stacked the purchase, the balance below would show it.
    for (int frame = 0; frame < 10; ++frame) {
        offer.button->Press();  // presses during the switch start nothing more
        world.Tick();
    }
    EXPECT_EQ(world.Coins()->Balance(), 100);  // not yet: the delay is half a second
    // Forty more frames bring the total to 50, about 0.83 s, which is past the delay.
    for (int frame = 0; frame < 40; ++frame) world.Tick();
    // One press before the loop and ten in it. Each reaches OnClick, though only the first leads
    // to a purchase: 100 - 25 leaves 75.
    EXPECT_EQ(clicks, 11);
    EXPECT_EQ(world.Coins()->Balance(), 75);  // bought once
    EXPECT_TRUE(world.cosmetics->IsEquipped(world.Item(WatchSteel).get()));
    // The 75 coins would pay for the silver ring at 30, yet the offer closes after its purchase
    // and does not move on to the next item.
    EXPECT_FALSE(offer.view->Open());
    EXPECT_EQ(offer.view->Item(), nullptr);
}

TEST_F(EconomyViewsTest, TheHintIsShownOnceInTheLifeOfASave) {
    EconomyWorld::WriteSave(Record(30));
    // Both rounds use the same file and a new world, so the file is all that carries over from the
    // first start to the second.
    for (int start = 0; start < 2; ++start) {
        EconomyWorld world;
        Offer offer{};
        world.menu = [&](Engine::Scene& s) { offer = MakeOffer(s); };
        world.Boot();
        ASSERT_TRUE(offer.view->Open());
        EXPECT_TRUE(offer.view->CanAffort());
        EXPECT_EQ(offer.hint->Open(), start == 0) << "start " << start;
        // The mark is on disk right after Boot, without the player having pressed anything, so
        // quitting at this point would still use up the hint.
        EXPECT_TRUE(EconomyWorld::OnDisk()->cosmeticsOnboardingShown);
    }
}

TEST_F(EconomyViewsTest, TheNewBadgeFollowsAffordableUnownedItemsOfItsCategory) {
    // 30 coins cover one item in each category, steel at 25 and silver at exactly 30, but not
    // both.
    EconomyWorld::WriteSave(Record(30));
    EconomyWorld world;
    Engine::Animator *watches = nullptr, *rings = nullptr;
    world.menu = [&](Engine::Scene& s) {
        for (auto [category, animator] :
             {std::pair{world.catalogue.watches, &watches}, std::pair{world.catalogue.rings, &rings}}) {
            GameObject* o = GameObject::Create("Button", &s);
            *animator = o->AddComponent<Engine::Animator>();
            (*animator)->controller = Engine::Content::Load<Engine::AnimatorController>("anim/badge");
            auto* view = o->AddComponent<CosmeticsIndicatorView>();
            view->animator = *animator;
            view->category = category;
        }
    };
    world.Boot();
    EXPECT_TRUE(watches->GetBool(CosmeticsIndicatorView::ShowHash));  // steel watch, 25
    EXPECT_TRUE(rings->GetBool(CosmeticsIndicatorView::ShowHash));    // silver ring, 30
    ASSERT_TRUE(world.cosmetics->TryEquip(world.Item(WatchSteel)));
    EXPECT_FALSE(watches->GetBool(CosmeticsIndicatorView::ShowHash));  // 5 coins left
    // No ring was bought, yet the ring badge goes out too: the purchase left 5 coins, and a badge
    // depends on the balance as well as on its own category.
    EXPECT_FALSE(rings->GetBool(CosmeticsIndicatorView::ShowHash));
}

TEST_F(EconomyViewsTest, WearingAnItemBurstsItsCategorysParticlesOnlyAndLoadingBurstsNothing) {
    // The ring band is saved as worn, so loading really does put something on; without it the
    // quiet ring particles after Boot would prove nothing.
    EconomyWorld::WriteSave(Record(100, {}, {3}));
    EconomyWorld world;
    Engine::ParticleSystem *watchBurst = nullptr, *ringBurst = nullptr;
    world.menu = [&](Engine::Scene& s) {
        for (auto [category, burst] : {std::pair{world.catalogue.watches, &watchBurst},
                                       std::pair{world.catalogue.rings, &ringBurst}}) {
            GameObject* o = GameObject::Create("Sparkle", &s);
            *burst = o->AddComponent<Engine::ParticleSystem>();
            (*burst)->playOnAwake = false;
            (*burst)->loop = false;
            auto* view = o->AddComponent<CosmeticsEquipFeedbackView>();
            view->category = category;
            view->particle = *burst;
        }
    };
    world.Boot();
    EXPECT_FALSE(watchBurst->isPlaying());
    EXPECT_FALSE(ringBurst->isPlaying());
    ASSERT_TRUE(world.cosmetics->TryEquip(world.Item(WatchSteel)));
    // Checked without a Tick: the burst starts within TryEquip, through the equip notification
    // that loading does not send.
    EXPECT_TRUE(watchBurst->isPlaying());
    EXPECT_FALSE(ringBurst->isPlaying());
}

TEST_F(EconomyViewsTest, TheCharacterWearsTheObjectsAndMaterialsOfTheWornItems) {
    // Steel is saved as worn but not as owned, and loading keeps such an item on.
    EconomyWorld::WriteSave(Record(100, {}, {1}));
    EconomyWorld world;
    auto steelCloth = std::make_shared<Engine::Material>();
    auto goldCloth = std::make_shared<Engine::Material>();
    GameObject *steel = nullptr, *gold = nullptr;
    Engine::MeshRenderer* body = nullptr;
    CosmeticsMaterial* inert = nullptr;
    world.menu = [&](Engine::Scene& s) {
        steel = GameObject::Create("Steel Watch", &s);
        steel->AddComponent<CosmeticsObject>()->item = world.Item(WatchSteel);
        gold = GameObject::Create("Gold Watch", &s);
        gold->AddComponent<CosmeticsObject>()->item = world.Item(WatchGold);
        GameObject* torso = GameObject::Create("Torso", &s);
        body = torso->AddComponent<Engine::MeshRenderer>();
        // Two material components share one renderer. The one whose item is not worn must leave
        // the renderer alone, or the result would depend on which of them ran last.
        for (auto [index, cloth] : {std::pair{WatchSteel, steelCloth}, std::pair{WatchGold, goldCloth}}) {
            auto* m = torso->AddComponent<CosmeticsMaterial>();
            m->item = world.Item(index);
            m->material = cloth;
        }
        // There is no MeshRenderer on this object, so the component has nothing to paint; it must
        // get through Boot and the later equips without failing.
        inert = GameObject::Create("No Renderer", &s)->AddComponent<CosmeticsMaterial>();
        inert->item = world.Item(WatchSteel);
        inert->material = steelCloth;
    };
    world.Boot();
    EXPECT_TRUE(steel->activeSelf());
    EXPECT_FALSE(gold->activeSelf());
    EXPECT_EQ(body->sharedMaterial(), steelCloth);
    ASSERT_TRUE(world.cosmetics->TryEquip(world.Item(WatchGold)));
    // The object is switched off but has to go on hearing equip changes, otherwise it could not
    // come back when steel is worn again below.
    EXPECT_FALSE(steel->activeSelf());
    EXPECT_TRUE(gold->activeSelf());
    EXPECT_EQ(body->sharedMaterial(), goldCloth);
    ASSERT_TRUE(world.cosmetics->TryEquip(world.Item(WatchSteel)));  // comes back when worn again
    // Steel was not owned, so the call above bought it: 100 - 60 for gold - 25 for steel leaves 15
    // coins.
    EXPECT_TRUE(steel->activeSelf());
    EXPECT_EQ(body->sharedMaterial(), steelCloth);
}

TEST_F(EconomyViewsTest, AShopPanelMakesOneEntryPerItemOfItsCategoryWhenFirstOpened) {
    EconomyWorld world;
    Engine::Content::Install(world.runtime);  // copies are made through the registered field lists
    GameObject* panel = nullptr;
    world.menu = [&](Engine::Scene& s) {
        GameObject* entryTemplate =
            GameObject::CreateDormant("Entry", world.runtime.TemplateScene(), nullptr, true);
        // The template is inactive while its copies must be active, so the panel has to switch
        // each copy on.
        entryTemplate->SetActive(false);
        entryTemplate->AddComponent<CosmeticsItemView>()->buyButton =
            GameObject::CreateDormant("Card", world.runtime.TemplateScene(), entryTemplate, true)
                ->AddComponent<UI::Button>();
        panel = GameObject::CreateDormant("Ring Shop", s, nullptr, true);
        // Kept closed through Boot, so that the entries are made by the first SetActive(true) and
        // not while the scene loads.
        panel->SetActive(false);
        auto* shop = panel->AddComponent<CosmeticsShopPanel>();
        shop->category = world.catalogue.rings;
        shop->entryTemplate = entryTemplate;
        shop->columns = 2;
        shop->cellSize = {100, 50};
        shop->spacing = {10, 5};
    };
    world.Boot();
    world.Coins()->Add(30);  // before the entries render: they follow the shop, not the wallet
    panel->SetActive(true);
    ASSERT_EQ(panel->children().size(), 3u);
    std::vector<Engine::Vector2> places;
    for (std::size_t i = 0; i < 3; ++i) {
        GameObject* entry = panel->children()[i].get();
        EXPECT_TRUE(entry->activeSelf());
        // Works because the three rings follow one another in the catalogue, in the same order as
        // in their category.
        EXPECT_EQ(entry->GetComponent<CosmeticsItemView>()->item, world.Item(RingBand + i));
        // The cast is unchecked and relies on the entries having a RectTransform.
        places.push_back(static_cast<Engine::RectTransform*>(entry->transform())->anchoredPosition);
    }
    // Two columns filled row by row: a column is 100 + 10 wide and a row 50 + 5 high, with y going
    // down. Entry 1 lands at (110, 0), and entry 2 starts the second row at (0, -55).
    EXPECT_EQ(places, (std::vector<Engine::Vector2>{{0, 0}, {110, 0}, {0, -55}}));
    // The entries work: the copied button buys the silver ring.
    panel->children()[1]->Find("Card")->GetComponent<UI::Button>()->Press();
    // The copy's buyButton must point to its own Card and not to the template's, or the press
    // above would buy nothing. The 30 coins added earlier are exactly the ring's price.
    EXPECT_TRUE(world.cosmetics->IsEquipped(world.Item(RingSilver).get()));
}

}  // namespace

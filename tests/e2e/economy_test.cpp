// Coins and the shop on the real content, headless, from a fresh data folder: two won levels pay
// their rewards (shown on the won screen, on the menu and in the save file), the cheapest
// affordable watch is bought from the watch shop and worn, a restart keeps it on, and a purchase
// the balance cannot pay changes nothing on disk. The run is made once with release behaviour
// (binary save file) and once with development behaviour (JSON save file); both end with the same
// record.
//
// The level played is whack-a-slacker, wherever the level list puts it: its stage is looked up in
// the list, and the second win plays it again one pass later. What each win pays is worked out
// from the reward system's authored settings with the reward formula, not written down here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/ui/Text.h"
#include "game/economy/CosmeticsItemCategory.h"
#include "game/economy/CosmeticsObject.h"
#include "game/economy/CosmeticsSystem.h"
#include "game/economy/CurrencyRewardSystem.h"
#include "game/economy/CurrencyRewardView.h"
#include "game/economy/WalletView.h"
#include "game/minigames/whack_a_slacker/Slacker.h"
#include "game/minigames/whack_a_slacker/WhackASlackerGame.h"
#include "game/shell/MainUIPrototype.h"
#include "tests/e2e/LevelDriver.h"

namespace fs = std::filesystem;

namespace {

class EconomyLoop : public LevelDriver, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        LevelDriver::SetUp();
        Engine::Build::SetDevelopment(GetParam());
    }
    void TearDown() override {
        LevelDriver::TearDown();
        Engine::Build::SetDevelopment(false);
    }

    // Starts the game afresh (a new process, as far as the game can tell), at `stage` if given.
    void Boot(std::optional<std::int32_t> stage = std::nullopt) {
        runtime.reset();
        SaveGameSystem::OverrideStage(stage);
        RegisterGameModules();
        runtime = std::make_unique<Engine::Runtime>();
        Engine::Content::Install(*runtime);
        runtime->LoadScene("scenes/Core.json", Engine::LoadSceneMode::Single);
        ASSERT_TRUE(
            FramesUntil([] { return Engine::FindFirstObjectByType<MainUIPrototype>() != nullptr; }, 120));
        Frames(30);
    }

    // From the main menu: starts work, plays the whack-a-slacker level as a watchful player (each
    // worker who dozes off is tapped a moment later) and returns the reward the won screen shows.
    std::string WinWhackLevel() {
        Tap("MainUIPrototype.workButton");
        WhackASlackerGame* game = nullptr;
        FramesUntil([&] { return (game = Engine::FindFirstObjectByType<WhackASlackerGame>()) != nullptr; },
                    600);
        if (!game) {
            ADD_FAILURE() << "the whack-a-slacker level did not load";
            return {};
        }
        int sinceTap = 0;
        for (int frame = 0; frame < 60 * 60 && !WonShown() && !LostShown(); ++frame) {
            bool tapped = false;
            for (std::int32_t i = 0; i < game->NumSlackers() && !tapped && sinceTap > 12; ++i)
                if (game->GetSlacker(i)->IsAsleep()) {
                    Tap("WhackASlackerGameView.slackerViews[" + std::to_string(i) + "]");
                    tapped = true;
                }
            if (tapped)
                sinceTap = 0;
            else {
                Frame();
                ++sinceTap;
            }
        }
        EXPECT_TRUE(WonShown()) << "the level was not won";
        Frames(30);
        auto* reward = Engine::FindFirstObjectByType<CurrencyRewardView>();
        std::string shown = reward && reward->text ? reward->text->text : "(no reward view)";
        Tap("GameWonView.buttonContinue");
        FramesUntil([] { return Engine::FindFirstObjectByType<MainUIPrototype>() != nullptr; }, 300);
        Frames(60);
        return shown;
    }

    // What the label at `reference` shows.
    std::string TextAt(const std::string& reference) {
        std::string problem;
        Engine::GameObject* object = ResolveReference(reference, problem);
        auto* text = object ? object->GetComponent<Engine::UI::Text>() : nullptr;
        return text ? text->text : "(no label at " + reference + ": " + problem + ")";
    }
    // What the main menu's balance (top right) shows.
    std::string MenuBalance() { return TextAt("Canvas/Safe Area/Balance/Amount"); }

    std::string SavePath() const {
        return (dataDir / "Persistent" / (GetParam() ? "data.json" : "data.bin")).string();
    }
    std::optional<SaveFileData> Saved() const {
        if (!fs::exists(SavePath())) return std::nullopt;
        return Persistent::LoadFile(SavePath());
    }
    std::string SavedBytes() const {
        std::ifstream in(SavePath(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // The running game's catalogue item with the asset path of `item`.
    static const CosmeticsItem* InCatalogue(const std::shared_ptr<CosmeticsItem>& item) {
        for (const auto& entry : CosmeticsSystem::Instance().Items())
            if (entry->assetPath == item->assetPath) return entry.get();
        ADD_FAILURE() << item->assetPath << " is not in the catalogue";
        return nullptr;
    }
    // The item's object on the character is showing. (By asset path: a restart loads the assets
    // anew.)
    bool Wearing(const std::shared_ptr<CosmeticsItem>& item) {
        for (auto* object : Engine::FindObjectsByType<CosmeticsObject>(Engine::FindObjectsInactive::Include))
            if (object->item && object->item->assetPath == item->assetPath)
                return object->gameObject()->activeInHierarchy();
        ADD_FAILURE() << "the character has nothing for " << item->Name();
        return false;
    }
};

TEST_P(EconomyLoop, WinsPayTheShopSellsAndTheCharacterKeepsWearingIt) {
    const std::int32_t stage = LevelList::StageOf("WhackASlacker");
    const std::int32_t nextPass = LevelList::StageOf("WhackASlacker", 1);

    // First win from a fresh data folder.
    Boot(stage);
    auto* rewards = Engine::FindFirstObjectByType<CurrencyRewardSystem>();
    ASSERT_NE(rewards, nullptr);
    const std::int32_t first = rewards->firstReward + stage * rewards->additionalReward;
    const std::int32_t second = rewards->firstReward + nextPass * rewards->additionalReward;
    EXPECT_EQ(MenuBalance(), "0");
    EXPECT_EQ(WinWhackLevel(), "+" + std::to_string(first));
    EXPECT_EQ(MenuBalance(), std::to_string(first));
    ASSERT_TRUE(Saved());
    EXPECT_EQ(Saved()->currencies, std::vector<std::int32_t>{first});
    EXPECT_EQ(Saved()->currentStage, stage + 1);

    // Second win, the same level one pass later.
    Boot(nextPass);
    EXPECT_EQ(WinWhackLevel(), "+" + std::to_string(second));
    std::int32_t balance = first + second;
    EXPECT_EQ(MenuBalance(), std::to_string(balance));
    EXPECT_EQ(Saved()->currencies, std::vector<std::int32_t>{balance});

    // The watch shop: the cheapest watch the balance pays for that is not owned yet.
    auto& shop = CosmeticsSystem::Instance();
    auto watches = Engine::Content::Load<CosmeticsItemCategory>("economy/categories/Watches")->Items();
    std::shared_ptr<CosmeticsItem> cheapest, tooDear;
    for (const auto& watch : watches) {
        if (!shop.IsUnlocked(watch.get()) && watch->Cost() <= balance &&
            (!cheapest || watch->Cost() < cheapest->Cost()))
            cheapest = watch;
        if (watch->Cost() > balance && (!tooDear || watch->Cost() > tooDear->Cost())) tooDear = watch;
    }
    ASSERT_TRUE(cheapest) << "no watch costs " << balance << " or less";
    ASSERT_TRUE(tooDear) << "every watch is affordable with " << balance;
    Tap("MainUIPrototype.watchButton");
    Frames(40);
    EXPECT_EQ(TextAt("Canvas/Safe Area/Watch Shop/Balance/Amount"), std::to_string(balance));
    Tap("Canvas/Safe Area/Watch Shop/Items/" + cheapest->Name() + "/Card");
    Frames(30);
    balance -= cheapest->Cost();
    EXPECT_EQ(MenuBalance(), std::to_string(balance));
    EXPECT_TRUE(Wearing(cheapest));
    const std::int32_t index = shop.IndexOf(cheapest.get());
    ASSERT_GE(index, 0);
    SaveFileData expected;
    expected.currentStage = nextPass + 1;
    expected.currencies = {balance};
    for (const auto& item : shop.Items())
        expected.unlockedItems.push_back(item->Cost() <= 0 || item == cheapest);
    expected.equippedItems = {index};
    expected.cosmeticsOnboardingShown = true;  // the first offer after the first win was affordable
    EXPECT_EQ(Saved(), expected);

    // A restart: still worn, the balance unchanged.
    Boot();
    EXPECT_TRUE(Wearing(cheapest));
    EXPECT_EQ(MenuBalance(), std::to_string(balance));

    // Too little money: the entry does nothing and no save is written.
    const std::string before = SavedBytes();
    const auto writtenAt = fs::last_write_time(SavePath());
    Tap("MainUIPrototype.watchButton");
    Frames(40);
    Tap("Canvas/Safe Area/Watch Shop/Items/" + tooDear->Name() + "/Card");
    Frames(30);
    EXPECT_FALSE(CosmeticsSystem::Instance().IsUnlocked(InCatalogue(tooDear)));
    EXPECT_TRUE(Wearing(cheapest));
    EXPECT_EQ(MenuBalance(), std::to_string(balance));
    EXPECT_EQ(SavedBytes(), before);
    EXPECT_EQ(fs::last_write_time(SavePath()), writtenAt);
    EXPECT_EQ(Saved(), expected);

    // The file's form: JSON text of the record in a development build, the binary stream otherwise.
    if (GetParam())
        EXPECT_EQ(SavedBytes(), Persistent::DataToJson(expected));
    else
        EXPECT_EQ(SavedBytes().substr(0, 1), std::string(1, '\0'));
}

INSTANTIATE_TEST_SUITE_P(BuildKinds, EconomyLoop, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Development" : "Release"; });

}  // namespace

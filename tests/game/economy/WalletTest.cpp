/*
 * Checks an int32 currency balance that saturates instead of wrapping, first on its own and then
 * inside the system that loads, announces and saves it. A table drives single spends and adds on a
 * bare wallet, and a further test pins the arithmetic at the limits. The later tests boot a small
 * world, where a probe collects the load messages from the bus and live balances are compared with
 * the save file. Booting must leave the file as it was; a balance change writes the balances of
 * both currencies.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/reflect/ReadContext.h"
#include "game/economy/Saturating.h"
#include "game/economy/Wallet.h"
#include "game/economy/WalletWasLoaded.h"
#include "tests/ModuleSetup.h"
#include "tests/game/economy/EconomyWorld.h"
#include "tests/game/progression/ProgressionFixture.h"

// The economy's types (and those of the modules it builds on), for the whole test program.
[[maybe_unused]] static const bool modulesRegistered = RegisterBeforeTests([] { RegisterEconomyModule(); });

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// One row: a start balance, one operation and what must follow. Add returns nothing, so its rows
// state true for result, matching the value the test starts from.
struct WalletCase {
    const char* name;
    std::int32_t balance;
    bool spend;  // Spend, else Add
    std::int32_t amount;
    bool result;
    std::int32_t after;
    int notifications;
};

class WalletOperations : public ::testing::TestWithParam<WalletCase> {};

TEST_P(WalletOperations, ChangeTheBalanceAndNotifyAsStated) {
    const WalletCase& c = GetParam();
    Wallet wallet(c.balance);
    int notified = 0;
    wallet.OnChanged.Add([&] { ++notified; });
    bool result = true;
    if (c.spend)
        result = wallet.Spend(c.amount);
    else
        wallet.Add(c.amount);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(wallet.Balance(), c.after);
    EXPECT_EQ(notified, c.notifications);
}

// A spend succeeds when the balance is at least the amount, even below zero: kMin covers a spend
// of kMin and ends at 0. A refused spend notifies nobody, while an accepted change of zero still
// notifies once.
INSTANTIATE_TEST_SUITE_P(
    Cases, WalletOperations,
    ::testing::Values(WalletCase{"SpendExactlyTheBalance", 30, true, 30, true, 0, 1},
                      WalletCase{"SpendTooMuch", 29, true, 30, false, 29, 0},
                      WalletCase{"SpendZero", 0, true, 0, true, 0, 1},
                      WalletCase{"AddZeroStillNotifies", 12, false, 0, true, 12, 1},
                      WalletCase{"AddSaturatesAtTheTop", kMax - 3, false, 10, true, kMax, 1},
                      WalletCase{"AddAtTheTopStaysThere", kMax, false, kMax, true, kMax, 1},
                      WalletCase{"NegativeAddSaturatesAtTheBottom", kMin + 1, false, -5, true, kMin, 1},
                      WalletCase{"NegativeSpendSaturatesAtTheTop", kMax - 1, true, -5, true, kMax, 1},
                      WalletCase{"SpendFromTheBottom", kMin, true, kMin, true, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Saturating, StopsAtTheBoundsInsteadOfWrapping) {
    EXPECT_EQ(Saturating::Add(kMax, 1), kMax);
    EXPECT_EQ(Saturating::Add(kMin, -1), kMin);
    EXPECT_EQ(Saturating::Subtract(kMin, 1), kMin);
    // The exact result is 2147483648, one more than kMax. Negating kMin and then adding would
    // overflow, so this pair needs its own check.
    EXPECT_EQ(Saturating::Subtract(0, kMin), kMax);
    EXPECT_EQ(Saturating::Multiply(kMax, 5), kMax);
    EXPECT_EQ(Saturating::Multiply(kMax, -5), kMin);
    // The product is 4,900,000,000, which does not fit in 32 bits.
    EXPECT_EQ(Saturating::Multiply(70000, 70000), kMax);
    EXPECT_EQ(Saturating::Add(40, 25), 65);
}

// Records every wallet announcement and what the save file held at that moment.
class WalletProbe : public BusSubscriber {
  public:
    // Borrowed from the world, and read when a message arrives. It must therefore be set before
    // the first announcement, not necessarily before Awake.
    std::vector<std::shared_ptr<WalletWasLoaded>>* seen = nullptr;
    void Awake() override {
        Subscribe<WalletWasLoaded>([this](const std::shared_ptr<WalletWasLoaded>& m) { seen->push_back(m); });
    }
};

// The messages are kept as shared pointers so that tests can inspect them after Boot. The author
// callback captures this, so a world must stay where it was constructed.
struct WalletWorld : EconomyWorld {
    std::vector<std::shared_ptr<WalletWasLoaded>> announced;
    WalletWorld() {
        author = [this](Engine::Scene& s) {
            Engine::GameObject::Create("Probe", &s)->AddComponent<WalletProbe>()->seen = &announced;
        };
    }
};

using WalletSystemTest = ProgressionTest;

TEST_F(WalletSystemTest, FirstStartAnnouncesEveryWalletAtZeroInOrderAndWritesNothing) {
    WalletWorld world;
    world.Boot();
    ASSERT_EQ(world.announced.size(), 2u);
    EXPECT_EQ(world.announced[0]->Currency(), world.catalogue.coins);
    EXPECT_EQ(world.announced[1]->Currency(), world.catalogue.gems);
    for (auto& m : world.announced) EXPECT_EQ(m->Wallet()->Balance(), 0);
    EXPECT_EQ(world.announced[0]->Wallet(), world.Coins());
    EXPECT_FALSE(EconomyWorld::OnDisk().has_value());
}

// The listener reads the file from inside the notification, so it sees what was saved by then.
// Adding 0 is enough to create the file, because it still counts as a change.
TEST_F(WalletSystemTest, EveryChangeSavesEveryBalanceBeforeTheViewsHearOfIt) {
    WalletWorld world;
    world.Boot();
    std::optional<SaveFileData> seenByView;
    world.Coins()->OnChanged.Add([&] { seenByView = EconomyWorld::OnDisk(); });
    world.Coins()->Add(0);
    ASSERT_TRUE(seenByView.has_value());
    EXPECT_EQ(seenByView->currencies, (std::vector<std::int32_t>{0, 0}));
    world.Coins()->Add(42);
    EXPECT_EQ(EconomyWorld::OnDisk()->currencies, (std::vector<std::int32_t>{42, 0}));
    EXPECT_TRUE(world.Coins()->Spend(40));
    EXPECT_EQ(EconomyWorld::OnDisk()->currencies, (std::vector<std::int32_t>{2, 0}));
}

// Saved balances match currencies by position. With {7, 8, 9} the surplus 9 is ignored but logged,
// and adding one coin rewrites the file as {8, 8}. With {5} the gems start at 0 without a log
// line.
TEST_F(WalletSystemTest, SavedArraysOfOtherLengthsLoadAndAreRewrittenOnlyAtTheNextChange) {
    struct Case {
        std::vector<std::int32_t> saved;
        std::int32_t coins, gems;
        bool logged;
        std::vector<std::int32_t> afterChange;
    };
    for (const Case& c : {Case{{7, 8, 9}, 7, 8, true, {8, 8}}, Case{{5}, 5, 0, false, {6, 0}},
                          Case{{}, 0, 0, false, {1, 0}}}) {
        SaveFileData record;
        record.currentStage = 3;
        record.currencies = c.saved;
        EconomyWorld::WriteSave(record);
        // Lines from the previous case would otherwise count as this one's.
        logLines.clear();
        WalletWorld world;
        world.Boot();
        EXPECT_EQ(world.Coins()->Balance(), c.coins);
        EXPECT_EQ(world.wallets->wallets.at(world.catalogue.gems)->Balance(), c.gems);
        EXPECT_EQ(!logLines.empty(), c.logged);
        // Nothing is dropped until a balance changes.
        EXPECT_EQ(EconomyWorld::OnDisk()->currencies, c.saved);
        world.Coins()->Add(1);
        EXPECT_EQ(EconomyWorld::OnDisk()->currencies, c.afterChange);
        EXPECT_EQ(EconomyWorld::OnDisk()->currentStage, 3);
    }
}

TEST_F(WalletSystemTest, ACurrencyListedTwiceOrMissingIsAContentErrorNamingIt) {
    {
        EconomyWorld world;
        world.author = [&world](Engine::Scene&) {
            // Coins return at index 2, and the error must name that repeated entry rather than the
            // first one.
            world.wallets->currencies = {world.catalogue.coins, world.catalogue.gems, world.catalogue.coins};
        };
        try {
            world.Boot();
            FAIL() << "a currency listed twice was accepted";
        } catch (const Engine::ContentError& e) {
            EXPECT_EQ(e.ObjectPath(), "WalletSystem");
            EXPECT_EQ(e.Field(), "WalletSystem.currencies[2]");
            EXPECT_NE(e.Problem().find("\"economy/currencies/coins\" is listed twice"), std::string::npos)
                << e.what();
        }
    }
    {
        EconomyWorld world;
        world.author = [&world](Engine::Scene&) { world.wallets->currencies = {nullptr}; };
        EXPECT_THROW(world.Boot(), Engine::ContentError);
    }
    EXPECT_FALSE(EconomyWorld::OnDisk().has_value());
}

}  // namespace

// The calendar rules on a level holding the model alone: generation per seed, where an appointment
// may go, placing, and the outcome.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "engine/reflect/ReadContext.h"
#include "game/minigames/calendar/CalendarGame.h"
#include "game/minigames/calendar/CalendarGameView.h"
#include "game/minigames/calendar/CalendarModule.h"
#include "tests/ModuleSetup.h"
#include "tests/game/minigames/LevelWorld.h"

// The modules this program tests register before the first test.
[[maybe_unused]] static const bool modulesRegistered = RegisterBeforeTests(RegisterCalendarModule);

namespace {

struct Sizes {
    std::int32_t days = 5, slots = 8, tolerance = 0, blocked = 7, maxLength = 5;
};

class Calendar : public LevelWorld {
  protected:
    void BootGame(std::int32_t stage, Sizes s = {}) {
        Boot(stage, [this, s](Engine::Scene& scene) {
            game = Engine::GameObject::CreateDormant("Game", scene, nullptr, false)
                       ->AddComponent<CalendarGame>();
            game->numDays = s.days;
            game->numSlots = s.slots;
            game->tolerance = s.tolerance;
            game->numBlocked = s.blocked;
            game->maxAppointmentLength = s.maxLength;
        });
    }
    // The calendar as text, one line per day: '#' blocked, '.' free, a digit for a placed length.
    std::string Layout() const {
        std::string out;
        for (std::int32_t d = 0; d < game->NumDays(); ++d) {
            for (std::int32_t s = 0; s < game->NumSlots(); ++s) {
                std::int32_t code = game->GetSlot(d, s);
                out += code < 0 ? '#' : code == 0 ? '.' : static_cast<char>('0' + code);
            }
            out += '\n';
        }
        return out;
    }
    int Count(std::int32_t code) const {
        int n = 0;
        for (std::int32_t d = 0; d < game->NumDays(); ++d)
            for (std::int32_t s = 0; s < game->NumSlots(); ++s) n += game->GetSlot(d, s) == code ? 1 : 0;
        return n;
    }
    // Places every appointment where it was cut; returns the lengths in queue order.
    std::vector<std::int32_t> PlaceAllWhereCut() {
        std::vector<std::int32_t> lengths;
        while (auto origin = game->NextAppointmentOrigin()) {
            lengths.push_back(game->GetNextAppointment());
            EXPECT_TRUE(game->CanPlace(origin->day, origin->slot));
            game->TryPlace(origin->day, origin->slot);
        }
        return lengths;
    }

    CalendarGame* game = nullptr;
};

struct LayoutCase {
    std::int32_t seed;
    Sizes sizes;
};

class CalendarLayouts : public Calendar, public ::testing::WithParamInterface<LayoutCase> {};

// For every seed and size: the blocked cells are where they should be in number, the queue covers
// the free cells but the spare ones, and placing each appointment where it was cut wins with exactly
// the spare cells left free.
TEST_P(CalendarLayouts, TheQueueCoversTheFreeCellsButTheSpareOnesAndPlacingItWhereItWasCutWins) {
    const Sizes s = GetParam().sizes;
    BootGame(GetParam().seed, s);
    ASSERT_TRUE(game->IsInitialized());
    EXPECT_EQ(Count(CalendarGame::blockedCell), s.blocked);
    EXPECT_EQ(Count(CalendarGame::freeCell), s.days * s.slots - s.blocked) << "spare cells end up free";
    const std::int32_t queued = game->NumAppointments();
    std::vector<std::int32_t> lengths = PlaceAllWhereCut();
    EXPECT_EQ(static_cast<std::int32_t>(lengths.size()), queued);
    for (std::int32_t n : lengths) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, s.maxLength);
    }
    EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), 0), s.days * s.slots - s.blocked - s.tolerance);
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(losses, 0);
    EXPECT_EQ(Count(CalendarGame::freeCell), s.tolerance);
    EXPECT_EQ(game->GetNextAppointment(), 0);
    // Every placed cell holds the length of its appointment: runs of n cells with code n.
    for (std::int32_t d = 0; d < s.days; ++d)
        for (std::int32_t slot = 0; slot < s.slots;) {
            std::int32_t code = game->GetSlot(d, slot);
            if (code <= 0) {
                ++slot;
                continue;
            }
            std::int32_t run = 0;
            while (slot < s.slots && game->GetSlot(d, slot) == code && run < code) ++run, ++slot;
            EXPECT_EQ(run, code) << "day " << d << " before slot " << slot << "\n" << Layout();
        }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CalendarLayouts,
                         ::testing::Values(LayoutCase{0, {}}, LayoutCase{1, {}}, LayoutCase{2, {}},
                                           LayoutCase{3, {}}, LayoutCase{57, {}},
                                           LayoutCase{1, {5, 8, 3, 7, 5}}, LayoutCase{2, {5, 8, 6, 4, 3}},
                                           LayoutCase{3, {7, 10, 2, 12, 4}}, LayoutCase{4, {1, 1, 0, 0, 1}},
                                           LayoutCase{5, {2, 3, 0, 5, 3}}, LayoutCase{6, {3, 4, 11, 0, 4}}));

TEST_F(Calendar, TheSameVariationAlwaysGivesTheSameCalendarAndOrder) {
    // Pinned: the generator's draws, in their order (blocked cells, shuffle, one draw per
    // appointment), decide every stage's layout.
    BootGame(0);
    const std::string layout = Layout();
    std::vector<std::int32_t> queue;
    std::vector<CalendarGame::Cell> origins;
    while (auto origin = game->NextAppointmentOrigin()) {
        queue.push_back(game->GetNextAppointment());
        origins.push_back(*origin);
        game->TryPlace(origin->day, origin->slot);
    }
    TearDown();
    SetUp();
    BootGame(0);
    EXPECT_EQ(Layout(), layout);
    for (std::size_t i = 0; i < queue.size(); ++i) {
        ASSERT_EQ(game->GetNextAppointment(), queue[i]);
        ASSERT_EQ(game->NextAppointmentOrigin(), origins[i]);
        game->TryPlace(origins[i].day, origins[i].slot);
    }
    TearDown();
    SetUp();
    BootGame(1);
    EXPECT_NE(Layout(), layout) << "another variation, another week";
}

TEST_F(Calendar, AnotherLevelLoadedGeneratesAfresh) {
    BootGame(2);
    const std::string layout = Layout();
    std::vector<int> initialized, changed;
    game->OnInititalized.Add([&] { initialized.push_back(1); });
    game->OnChanged.Add([&] { changed.push_back(static_cast<int>(initialized.size())); });
    auto origin = game->NextAppointmentOrigin();
    game->TryPlace(origin->day, origin->slot);
    EventBus::Send(std::make_shared<LevelLoaded>("Level", 2, 0, 2));
    EXPECT_EQ(Layout(), layout) << "the placed appointment is gone";
    EXPECT_EQ(initialized.size(), 1u);
    // OnInititalized comes first, then OnChanged.
    EXPECT_EQ(changed.back(), 1);
}

TEST_F(Calendar, LongStretchesAreCutFromTheEndAndAStretchOfTheMaximumStaysWhole) {
    BootGame(0, {1, 11, 0, 0, 5});
    std::map<std::int32_t, CalendarGame::Cell> byLength;
    std::vector<std::int32_t> lengths;
    while (auto origin = game->NextAppointmentOrigin()) {
        lengths.push_back(game->GetNextAppointment());
        byLength[game->GetNextAppointment()] = *origin;
        game->TryPlace(origin->day, origin->slot);
    }
    std::sort(lengths.begin(), lengths.end());
    EXPECT_EQ(lengths, (std::vector<std::int32_t>{1, 5, 5}));
    EXPECT_EQ(byLength[1], (CalendarGame::Cell{0, 0})) << "the remainder stays at the stretch's start";
    TearDown();
    SetUp();
    BootGame(0, {1, 5, 0, 0, 5});
    EXPECT_EQ(game->NumAppointments(), 1);
    EXPECT_EQ(game->GetNextAppointment(), 5);
}

TEST_F(Calendar, ASpareCellSplitsTheStretchesButIsFreeAfterwards) {
    // One day of six slots and one spare cell: stretches that add up to five, and a day of six
    // free cells for the player.
    for (std::int32_t seed = 0; seed < 6; ++seed) {
        const int before = wins;
        BootGame(seed, {1, 6, 1, 0, 6});
        EXPECT_EQ(Layout(), "......\n");
        std::int32_t sum = 0;
        for (std::int32_t n = game->NumAppointments(); n > 0; --n) {
            sum += game->GetNextAppointment();
            auto origin = game->NextAppointmentOrigin();
            game->TryPlace(origin->day, origin->slot);
        }
        EXPECT_EQ(sum, 5);
        EXPECT_EQ(wins, before + 1);
        TearDown();
        SetUp();
    }
}

TEST_F(Calendar, AnAppointmentStartsOnlyWhereAllItsSlotsLieInsideTheDay) {
    BootGame(0, {1, 6, 0, 0, 3});  // two appointments of 3
    ASSERT_EQ(game->GetNextAppointment(), 3);
    EXPECT_TRUE(game->CanPlace(0, 3));   // numSlots - 3
    EXPECT_FALSE(game->CanPlace(0, 4));  // numSlots - 2: would run past the end of the day
    EXPECT_FALSE(game->CanPlace(0, 5));
    EXPECT_FALSE(game->CanPlace(0, 6));
    // Indices outside the grid are refused, not read.
    for (auto [d, s] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {-1, 0}, {1, 0}, {0, -1}, {INT_MIN, 0}, {INT_MAX, 0}, {0, INT_MAX}, {0, INT_MIN}})
        EXPECT_FALSE(game->CanPlace(d, s)) << d << ", " << s;
    game->TryPlace(0, INT_MAX);
    game->TryPlace(-1, 0);
    EXPECT_EQ(Layout(), "......\n");
}

TEST_F(Calendar, ARefusedPlacementChangesNothingAndRaisesNothing) {
    BootGame(3);
    int raised = 0;
    game->OnChanged.Add([&] { ++raised; });
    game->OnPlaced.Add([&] { ++raised; });
    const std::string layout = Layout();
    const std::int32_t queued = game->NumAppointments();
    // Onto a blocked cell, and past the end of a day.
    for (std::int32_t d = 0; d < game->NumDays(); ++d)
        for (std::int32_t s = 0; s < game->NumSlots(); ++s)
            if (!game->CanPlace(d, s)) game->TryPlace(d, s);
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(Layout(), layout);
    EXPECT_EQ(game->NumAppointments(), queued);
}

TEST_F(Calendar, PlacingTheLastAppointmentRaisesPlacedAndChangedAndThenWins) {
    BootGame(0, {1, 4, 0, 0, 4});
    std::vector<std::string> events;
    game->OnPlaced.Add([&] { events.push_back("placed " + std::to_string(wins)); });
    game->OnChanged.Add([&] { events.push_back("changed " + std::to_string(wins)); });
    game->TryPlace(0, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"placed 0", "changed 0"}));
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(Layout(), "4444\n");
    EXPECT_EQ(game->GetNextAppointment(), 0);
    EXPECT_FALSE(game->NextAppointmentOrigin().has_value());
    EXPECT_TRUE(game->HasEnded());
}

TEST_F(Calendar, APlacementThatLeavesNoRoomForTheNextAppointmentLosesAtOnce) {
    BootGame(0, {1, 6, 0, 0, 3});  // two appointments of 3
    game->TryPlace(0, 1);          // leaves runs of 1 and 2
    EXPECT_EQ(Layout(), ".333..\n");
    EXPECT_EQ(losses, 1);
    EXPECT_EQ(wins, 0);
    EXPECT_TRUE(game->HasEnded());
    // Nothing more can be placed once the level has ended, and the outcome is reported once.
    game->TryPlace(0, 0);
    EXPECT_EQ(game->NumAppointments(), 1);
    EXPECT_EQ(losses, 1);
}

TEST_F(Calendar, OnlyTheNextAppointmentIsTestedForRoom) {
    // 1 day of 5, max 3: [2, 3] or [3, 2]. With 3 first placed at slot 1, a run of 1 is left
    // either side: the 2 fits nowhere and the level is lost.
    BootGame(0, {1, 5, 0, 0, 3});
    if (game->GetNextAppointment() == 2) {
        game->TryPlace(0, 0);  // leaves 3: the 3 still fits
        EXPECT_EQ(losses, 0);
        game->TryPlace(0, 2);
        EXPECT_EQ(wins, 1);
    } else {
        game->TryPlace(0, 1);
        EXPECT_EQ(losses, 1);
    }
}

TEST_F(Calendar, ReadsOutsideTheGridOrBeforeGenerationAreBlockedAndEmpty) {
    loadLevel = false;
    Boot(0, [this](Engine::Scene& scene) {
        game = Engine::GameObject::CreateDormant("Game", scene, nullptr, false)->AddComponent<CalendarGame>();
    });
    CalendarGame before;
    EXPECT_EQ(before.GetSlot(0, 0), CalendarGame::blockedCell);
    EXPECT_EQ(before.GetNextAppointment(), 0);
    EXPECT_EQ(before.NumAppointments(), 0);
    EXPECT_FALSE(before.CanPlace(0, 0));
    before.TryPlace(0, 0);
    LevelSystem::Instance().LoadNextScene();
    Frame();
    ASSERT_TRUE(game->IsInitialized());
    for (auto [d, s] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {-1, 0}, {0, -1}, {5, 0}, {0, 8}, {INT_MAX, INT_MAX}, {INT_MIN, 3}})
        EXPECT_EQ(game->GetSlot(d, s), CalendarGame::blockedCell) << d << ", " << s;
}

struct BadSizes {
    const char* field;
    Sizes sizes;
};

class CalendarSettings : public Calendar, public ::testing::WithParamInterface<BadSizes> {};

TEST_P(CalendarSettings, SizesThatCannotWorkAreAContentErrorNamingTheField) {
    try {
        BootGame(0, GetParam().sizes);
        FAIL() << "the level loaded";
    } catch (const Engine::ContentError& e) {
        EXPECT_EQ(e.Field(), std::string("CalendarGame.") + GetParam().field) << e.what();
        EXPECT_EQ(e.ObjectPath(), "Game");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CalendarSettings,
    ::testing::Values(BadSizes{"numDays", {0, 8, 0, 7, 5}}, BadSizes{"numSlots", {5, 0, 0, 0, 1}},
                      BadSizes{"numBlocked", {5, 8, 0, -1, 5}}, BadSizes{"tolerance", {5, 8, -2, 7, 5}},
                      BadSizes{"numBlocked", {5, 8, 4, 37, 5}}, BadSizes{"numBlocked", {2, 3, 0, 6, 3}},
                      BadSizes{"numBlocked", {3, 4, 12, 0, 4}},
                      BadSizes{"maxAppointmentLength", {5, 8, 0, 7, 0}},
                      BadSizes{"maxAppointmentLength", {5, 8, 0, 7, 9}}));

TEST_F(Calendar, AColourListShorterThanTheLongestAppointmentIsAContentError) {
    try {
        Boot(0, [](Engine::Scene& scene) {
            Engine::GameObject* object = Engine::GameObject::CreateDormant("Calendar", scene, nullptr, false);
            object->AddComponent<CalendarGame>()->maxAppointmentLength = 5;
            // Entries 0 to 4: an appointment of 5 would have no colour.
            object->AddComponent<CalendarGameView>()->colors.resize(5);
        });
        FAIL() << "the level loaded";
    } catch (const Engine::ContentError& e) {
        EXPECT_EQ(e.Field(), "CalendarGameView.colors") << e.what();
        EXPECT_NE(std::string(e.what()).find("6 entries"), std::string::npos) << e.what();
    }
}

}  // namespace

// The calendar level on the real content at the first four variations, played with the pointer:
// a careful player drags each queued appointment to where the generator cut it and wins, with the
// next stage saved; a careless one drops each where it leaves the least room and soon finds the
// next one fits nowhere. Also what the preview block shows during a drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "game/minigames/calendar/CalendarGame.h"
#include "game/minigames/calendar/CalendarGameView.h"
#include "tests/e2e/LevelDriver.h"

namespace {

const std::vector<std::string> kLoseTexts{"No room left for the next appointment!",
                                          "The week is too fragmented for that meeting.\nTry again!"};

class CalendarLevel : public LevelDriver, public ::testing::WithParamInterface<int> {
  protected:
    static CalendarGame* Game() { return Engine::FindFirstObjectByType<CalendarGame>(); }
    static CalendarGameView* View() { return Engine::FindFirstObjectByType<CalendarGameView>(); }
    static std::string CellRef(std::int32_t day, std::int32_t slot) {
        return "Calendar/Cell_" + std::to_string(day) + "_" + std::to_string(slot);
    }

    void Start(int variation) {
        stage = LevelList::StageOf("Calendar", variation);
        name = "Calendar_" + std::to_string(variation);
        StartLevel(stage);
        ASSERT_NE(Game(), nullptr);
        ASSERT_TRUE(Game()->IsInitialized());
        ASSERT_NE(View()->PreviewBlock(), nullptr);
    }
    // Drags the resting block onto a cell: the pointer goes down on the block and is let go over
    // the cell, so the appointment's first slot is the one under the finger.
    void DragTo(std::int32_t day, std::int32_t slot) {
        Play("drag-ref CalendarGameView.previewParent " + CellRef(day, slot) + " 0.3\n", 0.1f);
    }
    static std::string Point(Engine::Vector2 p) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f %.1f", p.x, p.y);
        return text;
    }
    std::vector<std::string> Expected(const std::string& outcome) const {
        const std::string level = "Level_" + std::to_string(stage);
        std::string shown = name;
        if (outcome == "failed") shown[shown.find_last_of('_')] = ' ';
        return {"Finished loading " + level + " (" + name + ")", level + " " + outcome + " (" + shown + ")"};
    }
    // Whether the block rests: opaque, back at the anchor's authored place.
    static bool AtRest() {
        CalendarGameView* view = View();
        Engine::Vector3 anchor = view->previewParent->position();
        return !view->PreviewBlock()->IsTransparent() &&
               glm::length(anchor - view->InitialPreviewPosition()) < 1e-4f;
    }

    std::int32_t stage = 0;
    std::string name;
};

TEST_P(CalendarLevel, ACarefulPlayerDragsEachAppointmentWhereItWasCutAndWins) {
    Start(GetParam());
    const std::int32_t appointments = Game()->NumAppointments();
    CalendarGameView* view = View();
    ASSERT_EQ(static_cast<std::int32_t>(view->progressView->Dots().size()), appointments);
    for (std::int32_t placed = 0; placed < appointments; ++placed) {
        std::optional<CalendarGame::Cell> origin = Game()->NextAppointmentOrigin();
        ASSERT_TRUE(origin.has_value());
        const std::int32_t length = Game()->GetNextAppointment();
        DragTo(origin->day, origin->slot);
        EXPECT_EQ(Game()->GetSlot(origin->day, origin->slot), length) << "appointment " << placed;
        EXPECT_EQ(Game()->NumAppointments(), appointments - placed - 1);
        EXPECT_EQ(view->progressView->NumFinished(), placed + 1);
        EXPECT_TRUE(AtRest());
    }
    ASSERT_TRUE(FramesUntil([this] { return WonShown(); }, 120));
    EXPECT_FALSE(LostShown());
    // The calendar is full, the block is gone and every dot is finished.
    for (std::int32_t d = 0; d < Game()->NumDays(); ++d)
        for (std::int32_t s = 0; s < Game()->NumSlots(); ++s) EXPECT_NE(Game()->GetSlot(d, s), 0);
    EXPECT_FALSE(view->PreviewBlock()->IsVisible());
    for (auto& dot : view->progressView->Dots()) EXPECT_TRUE(dot->IsFinished());
    EXPECT_EQ(messages, Expected("complete"));
    EXPECT_EQ(SavedStage(), stage + 1);
}

// The valid start that leaves the longest free run of the calendar shortest.
std::optional<CalendarGame::Cell> WorstPlace(const CalendarGame& game) {
    std::optional<CalendarGame::Cell> worst;
    int worstRun = 1 << 30;
    const std::int32_t n = game.GetNextAppointment();
    for (std::int32_t d = 0; d < game.NumDays(); ++d)
        for (std::int32_t s = 0; s < game.NumSlots(); ++s) {
            if (!game.CanPlace(d, s)) continue;
            int longest = 0;
            for (std::int32_t day = 0; day < game.NumDays(); ++day) {
                int run = 0;
                for (std::int32_t slot = 0; slot < game.NumSlots(); ++slot) {
                    const bool taken =
                        game.GetSlot(day, slot) != 0 || (day == d && slot >= s && slot < s + n);
                    run = taken ? 0 : run + 1;
                    longest = std::max(longest, run);
                }
            }
            if (longest < worstRun) worst = CalendarGame::Cell{d, s}, worstRun = longest;
        }
    return worst;
}

TEST_P(CalendarLevel, ACarelessPlayerLeavesNoRoomForTheNextAppointmentAndLoses) {
    Start(GetParam());
    for (int turn = 0; turn < 40 && !Game()->HasEnded(); ++turn) {
        std::optional<CalendarGame::Cell> place = WorstPlace(*Game());
        ASSERT_TRUE(place.has_value()) << "the next appointment fits nowhere, yet the level goes on";
        DragTo(place->day, place->slot);
    }
    ASSERT_TRUE(FramesUntil([this] { return LostShown(); }, 120));
    EXPECT_GT(Game()->NumAppointments(), 0);
    EXPECT_NE(std::find(kLoseTexts.begin(), kLoseTexts.end(), LostText()), kLoseTexts.end()) << LostText();
    EXPECT_FALSE(WonShown());
    EXPECT_EQ(messages, Expected("failed"));
    EXPECT_EQ(SavedStage(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Variations, CalendarLevel, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "Variation" + std::to_string(info.param); });

class CalendarPreview : public CalendarLevel {};

TEST_F(CalendarPreview, TheBlockSnapsToTheCellUnderThePointerInTheValidOrInvalidColour) {
    Start(0);
    CalendarGame* game = Game();
    CalendarGameView* view = View();
    CalendarBlockView* block = view->PreviewBlock();
    const std::int32_t n = game->GetNextAppointment();
    ASSERT_GE(n, 1);
    // At rest: opaque, in the colour of its length, one cell high per slot.
    EXPECT_TRUE(AtRest());
    EXPECT_EQ(block->GetColor(), view->colors[static_cast<std::size_t>(n)]);
    EXPECT_FLOAT_EQ(block->transform()->localScale.y, view->slotDimensions.y * static_cast<float>(n));
    // Blocked cells are drawn in their colour; free ones are hidden so the backdrop shows.
    for (std::int32_t d = 0; d < game->NumDays(); ++d)
        for (std::int32_t s = 0; s < game->NumSlots(); ++s) {
            CalendarSlotView* cell = view->SlotView(d, s);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->IsVisible(), game->GetSlot(d, s) != 0);
            if (game->GetSlot(d, s) < 0) {
                EXPECT_EQ(cell->GetColor(), view->blockedColor);
            }
        }

    // A start where the appointment is refused, and one where it fits.
    std::optional<CalendarGame::Cell> refused, fits = game->NextAppointmentOrigin();
    for (std::int32_t d = 0; d < game->NumDays() && !refused; ++d)
        for (std::int32_t s = 0; s < game->NumSlots() && !refused; ++s)
            if (!game->CanPlace(d, s)) refused = CalendarGame::Cell{d, s};
    ASSERT_TRUE(refused && fits);
    const Engine::Vector2 from = *PointOf("CalendarGameView.previewParent");
    const Engine::Vector2 bad = *PointOf(CellRef(refused->day, refused->slot));
    const Engine::Vector2 good = *PointOf(CellRef(fits->day, fits->slot));
    const Engine::Vector2 off{from.x, from.y + 10};  // below the calendar, beside the block's rest

    Play("down " + Point(from) + "\nwait 0.05\nmove " + Point((from + bad) * 0.5f) + "\nwait 0.05\nmove " +
         Point(bad) + "\nwait 0.05\n");
    EXPECT_TRUE(block->IsTransparent());
    EXPECT_EQ(block->GetColor(), view->invalidColor);
    const Engine::Vector3 cell = view->SlotView(refused->day, refused->slot)->transform()->position();
    EXPECT_NEAR(view->previewParent->position().x, cell.x, 1e-4f);
    EXPECT_NEAR(view->previewParent->position().y, cell.y, 1e-4f);

    Play("move " + Point(good) + "\nwait 0.05\n");
    EXPECT_EQ(block->GetColor(), view->colors[static_cast<std::size_t>(n)]) << "back to the valid colour";

    // Off the calendar the block keeps the normal colour and follows the pointer on its plane.
    Play("move " + Point(off) + "\nwait 0.05\n");
    EXPECT_TRUE(block->IsTransparent());
    EXPECT_EQ(block->GetColor(), view->colors[static_cast<std::size_t>(n)]);
    EXPECT_LT(view->previewParent->position().y, view->InitialPreviewPosition().y);

    // Let go over the refused cell: nothing is placed and the block goes back to rest.
    const std::int32_t queued = game->NumAppointments();
    Play("move " + Point(bad) + "\nwait 0.05\nup " + Point(bad) + "\nwait 0.05\n");
    EXPECT_EQ(game->NumAppointments(), queued);
    EXPECT_TRUE(AtRest());
    EXPECT_EQ(block->GetColor(), view->colors[static_cast<std::size_t>(n)]);

    // A tap on a cell where the appointment fits, without a drag, places nothing.
    Tap(CellRef(fits->day, fits->slot));
    EXPECT_EQ(game->NumAppointments(), queued);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(CalendarPreview, APlacedAppointmentShowsAsItsLengthInItsColour) {
    Start(1);
    CalendarGame* game = Game();
    CalendarGameView* view = View();
    std::optional<CalendarGame::Cell> origin = game->NextAppointmentOrigin();
    const std::int32_t n = game->GetNextAppointment();
    ASSERT_NE(view->placeSound, nullptr);
    EXPECT_FALSE(view->placeSound->isPlaying());
    DragTo(origin->day, origin->slot);
    EXPECT_TRUE(view->placeSound->isPlaying()) << "the drop is heard";
    for (std::int32_t s = origin->slot; s < origin->slot + n; ++s) {
        CalendarSlotView* cell = view->SlotView(origin->day, s);
        EXPECT_TRUE(cell->IsVisible());
        EXPECT_EQ(cell->GetColor(), view->colors[static_cast<std::size_t>(n)]);
    }
    // The block rests again, sized and coloured for the next appointment.
    const std::int32_t next = game->GetNextAppointment();
    EXPECT_TRUE(AtRest());
    EXPECT_EQ(view->PreviewBlock()->GetColor(), view->colors[static_cast<std::size_t>(next)]);
    EXPECT_FLOAT_EQ(view->PreviewBlock()->transform()->localScale.y,
                    view->slotDimensions.y * static_cast<float>(next));
}

}  // namespace

/*
 * Generates a solvable calendar from a seed, then takes placements until the queue is empty or its
 * front fits nowhere. Awake checks the settings and waits for LevelLoaded; Init then fills the
 * grid and two parallel queues, one of lengths and one of origins. TryPlace consumes the front of
 * both, writes the length into the grid, raises its events and lets CheckFinished report the win
 * or loss. Before the first Init the grid is not read: GetSlot and CanPlace test isInitialized
 * first.
 */
#include "game/minigames/calendar/CalendarGame.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/core/AuthoringError.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/LevelSystem.h"
#include "libs/Orv.Random/FisherYatesShuffle.h"

namespace {

// A run of free slots within one day, starting at origin. Init collects the free stretches as
// pieces and cuts them until each can serve as an appointment.
struct Piece {
    std::int32_t length;
    CalendarGame::Cell origin;
};

}  // namespace

void CalendarGame::Describe(Engine::Fields<CalendarGame>& f) {
    f("numDays", &CalendarGame::numDays)("numSlots", &CalendarGame::numSlots)(
        "tolerance", &CalendarGame::tolerance)("numBlocked", &CalendarGame::numBlocked)(
        "maxAppointmentLength", &CalendarGame::maxAppointmentLength);
}

void CalendarGame::Awake() {
    CheckSettings();
    Subscribe<LevelLoaded>([this](LevelLoaded& m) { Init(m.levelVariation); });
}

void CalendarGame::CheckSettings() const {
    auto refuse = [this](const char* field, const std::string& problem) {
        ThrowAuthoringError(*this, std::string("CalendarGame.") + field, problem);
    };
    if (numDays < 1) refuse("numDays", "expected 1 or more days, found " + std::to_string(numDays));
    if (numSlots < 1) refuse("numSlots", "expected 1 or more slots, found " + std::to_string(numSlots));
    if (numBlocked < 0) refuse("numBlocked", "expected 0 or more, found " + std::to_string(numBlocked));
    if (tolerance < 0) refuse("tolerance", "expected 0 or more, found " + std::to_string(tolerance));
    // Computed in 64 bits, as is the sum below, so that large authored values cannot overflow and
    // slip past the comparison.
    const std::int64_t cells = std::int64_t{numDays} * numSlots;
    // A calendar without a cell to cut an appointment from would queue none: nothing to place,
    // so the level could never end.
    if (std::int64_t{numBlocked} + tolerance >= cells)
        refuse("numBlocked", "numBlocked " + std::to_string(numBlocked) + " and tolerance " +
                                 std::to_string(tolerance) + " must leave at least one of the " +
                                 std::to_string(cells) + " cells of the calendar for an appointment");
    // The cutting of long stretches needs a positive maximum to end.
    if (maxAppointmentLength < 1)
        refuse("maxAppointmentLength",
               "expected 1 or more slots, found " + std::to_string(maxAppointmentLength));
    // An appointment never spans two days.
    if (maxAppointmentLength > numSlots)
        refuse("maxAppointmentLength", "expected at most numSlots (" + std::to_string(numSlots) +
                                           ") slots, since an appointment lies within one day, found " +
                                           std::to_string(maxAppointmentLength));
}

std::int32_t CalendarGame::GetSlot(std::int32_t iDay, std::int32_t iSlot) const {
    // The range is tested before the casts, which would turn a negative index into a huge one.
    if (!isInitialized || iDay < 0 || iSlot < 0 || iDay >= numDays || iSlot >= numSlots) return blockedCell;
    return calendar(static_cast<std::size_t>(iDay), static_cast<std::size_t>(iSlot));
}

std::int32_t CalendarGame::GetNextAppointment() const {
    return appointments.empty() ? 0 : appointments.front();
}

std::optional<CalendarGame::Cell> CalendarGame::NextAppointmentOrigin() const {
    if (origins_.empty()) return std::nullopt;
    return origins_.front();
}

void CalendarGame::Init(std::int32_t seed) {
    // The shuffle and the later ordering draws share this one generator, so adding, removing or
    // reordering draws changes the puzzle that a seed produces.
    random.emplace(seed);
    const auto days = static_cast<std::size_t>(numDays);
    const auto slots = static_cast<std::size_t>(numSlots);
    Orv::Random::Grid<std::int32_t> cells(days, slots, freeCell);
    // Blocked, then spare cells, slot 0 of every day first; the shuffle scatters them.
    auto cellOf = [&](std::int32_t j) -> std::int32_t& {
        // Counts across the days first: with 5 days, j = 6 is day 1, slot 1. CheckSettings keeps
        // numBlocked + tolerance below the number of cells, so j stays inside the grid.
        return cells(static_cast<std::size_t>(j % numDays), static_cast<std::size_t>(j / numDays));
    };
    for (std::int32_t j = 0; j < numBlocked; ++j) cellOf(j) = blockedCell;
    for (std::int32_t j = numBlocked; j < numBlocked + tolerance; ++j) cellOf(j) = spareCell;
    calendar = Orv::Random::FisherYatesShuffle::Shuffle(cells, *random);

    // The free stretches of each day; a spare cell ends a stretch like a blocked one, then is freed.
    std::vector<Piece> pieces;
    // With 8 slots, a blocked cell at slot 2 and a spare one at slot 5, a day yields three pieces
    // of length 2, starting at slots 0, 3 and 6.
    for (std::int32_t day = 0; day < numDays; ++day) {
        std::int32_t count = 0;
        for (std::int32_t slot = 0; slot < numSlots; ++slot) {
            // A reference, so that freeing a spare cell below changes the calendar itself.
            std::int32_t& code = calendar(static_cast<std::size_t>(day), static_cast<std::size_t>(slot));
            if (code != freeCell) {
                if (count > 0) pieces.push_back({count, {day, slot - count}});
                if (code == spareCell) code = freeCell;
                count = 0;
            } else {
                ++count;
            }
        }
        // A stretch that reaches the end of the day has no closing cell, so it is recorded here.
        if (count > 0) pieces.push_back({count, {day, numSlots - count}});
    }

    // Long stretches, last first: the maximum is cut off the end and appended; the rest stays.
    for (std::size_t i = pieces.size(); i-- > 0;) {
        // With a maximum of 3, a stretch of 8 from slot 0 gives off 3 at slot 5, then 3 at slot 2,
        // and keeps 2 at slot 0. Pieces are reached by index because push_back may move the
        // vector's storage. The appended ones already have the maximum length and need no visit.
        while (pieces[i].length > maxAppointmentLength) {
            pieces[i].length -= maxAppointmentLength;
            const Cell origin{pieces[i].origin.day, pieces[i].origin.slot + pieces[i].length};
            pieces.push_back({maxAppointmentLength, origin});
        }
    }

    // A random order: one draw per entry in list order, ties keep their order.
    std::vector<std::pair<std::int32_t, Piece>> drawn;
    drawn.reserve(pieces.size());
    for (const Piece& piece : pieces) drawn.emplace_back(random->Next(), piece);
    std::stable_sort(drawn.begin(), drawn.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    // Init runs at every LevelLoaded, so what an earlier level left in the queues has to go first.
    appointments.clear();
    origins_.clear();
    for (const auto& [draw, piece] : drawn) {
        appointments.push_back(piece.length);
        origins_.push_back(piece.origin);
    }
    // The state is complete before the events are raised, because handlers query it at once:
    // CalendarGameView reads the number of appointments and the next length.
    ended_ = false;
    isInitialized = true;
    OnInititalized.Invoke();
    OnChanged.Invoke();
}

bool CalendarGame::CanPlace(std::int32_t iDay, std::int32_t iSlot) const {
    if (!isInitialized || ended_ || appointments.empty()) return false;
    if (iDay < 0 || iDay >= numDays || iSlot < 0) return false;
    const std::int32_t n = appointments.front();
    // Past the end of the day is refused below, without forming iSlot + n (which could overflow).
    if (iSlot > numSlots - n) return false;
    for (std::int32_t s = iSlot; s < iSlot + n; ++s)
        if (calendar(static_cast<std::size_t>(iDay), static_cast<std::size_t>(s)) != freeCell) return false;
    return true;
}

void CalendarGame::TryPlace(std::int32_t iDay, std::int32_t iSlot) {
    if (!CanPlace(iDay, iSlot)) return;
    // The length is taken before the pop, and both queues are popped together to stay parallel.
    // This happens before OnPlaced, whose handlers already expect GetNextAppointment to give the
    // following one.
    const std::int32_t n = appointments.front();
    appointments.pop_front();
    origins_.pop_front();
    for (std::int32_t s = iSlot; s < iSlot + n; ++s)
        calendar(static_cast<std::size_t>(iDay), static_cast<std::size_t>(s)) = n;
    OnPlaced.Invoke();
    OnChanged.Invoke();
    // Comes last, so listeners have dealt with the placement before the level is won or lost.
    CheckFinished();
}

// Looks for any run of free slots long enough for the front appointment and returns at the first
// one. Later appointments are not considered, even if they would still fit, because the queue
// order is fixed.
void CalendarGame::CheckFinished() {
    if (appointments.empty()) {
        ended_ = true;
        LevelSystem::Instance().Win();
        return;
    }
    const std::int32_t n = appointments.front();
    for (std::int32_t day = 0; day < numDays; ++day) {
        // Starts again for each day, so a run cannot continue from one day into the next. For a
        // length of 3, the codes 0, -1, 0, 0, 0 count 1, 0, 1, 2, 3 and the search ends there.
        std::int32_t count = 0;
        for (std::int32_t slot = 0; slot < numSlots; ++slot) {
            count = calendar(static_cast<std::size_t>(day), static_cast<std::size_t>(slot)) == freeCell
                        ? count + 1
                        : 0;
            if (count >= n) return;
        }
    }
    ended_ = true;
    LevelSystem::Instance().Lose();
}

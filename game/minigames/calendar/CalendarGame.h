// CalendarGame: the model of the calendar puzzle. A week calendar of `numDays` days (columns) by
// `numSlots` time slots (rows) has some blocked cells; appointments come one at a time from a
// queue, each a run of consecutive slots within one day, and the player drops each onto a day and
// a start slot. The level is won when every appointment has been placed and lost as soon as the
// next one fits nowhere.
//
// Generation, seeded with the level's variation at LevelLoaded, guarantees a solution: the
// blocked and the `tolerance` spare cells are scattered by a shuffle, the free stretches of each
// day (which the spare cells split, then leave free) are cut into appointments of at most
// `maxAppointmentLength`, and the queue is their random order. Placing each appointment where it
// was cut (NextAppointmentOrigin) fills the calendar but for the spare cells.
//
// Cell codes: 0 free, -1 blocked (and anything outside the grid), n >= 1 covered by a placed
// appointment of length n; -2 marks a spare cell during generation only.
//
// Settings that cannot work (no day or slot, negative counts, blocked and spare cells that leave no
// cell for an appointment, appointments of no slot or longer than a day) are content errors raised
// when the level loads.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/reflect/Fields.h"
#include "game/core/BusSubscriber.h"
#include "game/core/IViewable.h"
#include "libs/Orv.Random/Grid.h"
#include "libs/Orv.Random/Random.h"

class CalendarGame : public BusSubscriber, public IViewable {
  public:
    static constexpr std::int32_t freeCell = 0;
    static constexpr std::int32_t blockedCell = -1;
    static constexpr std::int32_t spareCell = -2;

    // Where an appointment starts: a day and the first of its slots.
    struct Cell {
        std::int32_t day = 0;
        std::int32_t slot = 0;
        bool operator==(const Cell&) const = default;
    };

    // Raised after an appointment has been placed (before the OnChanged of that placement).
    Engine::Event<> OnPlaced;
    // Raised once generation has finished (before its OnChanged). The name is spelled so.
    Engine::Event<> OnInititalized;

    std::int32_t numDays = 5;
    std::int32_t numSlots = 8;
    // Spare cells: free cells that belong to no appointment.
    std::int32_t tolerance = 0;
    std::int32_t numBlocked = 7;
    // Longest appointment, in slots; 1 to numSlots.
    std::int32_t maxAppointmentLength = 5;

    static void Describe(Engine::Fields<CalendarGame>& f);

    bool IsInitialized() const { return isInitialized; }
    std::int32_t NumDays() const { return numDays; }
    std::int32_t NumSlots() const { return numSlots; }
    // Appointments still queued; 0 before generation.
    std::int32_t NumAppointments() const { return static_cast<std::int32_t>(appointments.size()); }

    // The cell code at a day and slot; -1 outside the grid or before generation.
    std::int32_t GetSlot(std::int32_t iDay, std::int32_t iSlot) const;
    // The length of the next appointment; 0 when none is left or before generation.
    std::int32_t GetNextAppointment() const;
    // Where the generator cut the next appointment from; none when no appointment is left.
    std::optional<Cell> NextAppointmentOrigin() const;
    // Whether the next appointment may start at that day and slot: every one of its slots inside
    // the day and free. False outside the grid, after the level has ended and before generation.
    bool CanPlace(std::int32_t iDay, std::int32_t iSlot) const;
    // Places the next appointment there when CanPlace allows it, then decides the outcome;
    // otherwise nothing happens and nothing is raised.
    void TryPlace(std::int32_t iDay, std::int32_t iSlot);
    // Whether the level has been won or lost.
    bool HasEnded() const { return ended_; }

    void Awake() override;

  private:
    void CheckSettings() const;
    void Init(std::int32_t seed);
    void CheckFinished();

    bool isInitialized = false;
    Orv::Random::Grid<std::int32_t> calendar;
    std::deque<std::int32_t> appointments;
    // Parallel to `appointments`: where each was cut.
    std::deque<Cell> origins_;
    std::optional<Orv::Random::Random> random;
    bool ended_ = false;
};

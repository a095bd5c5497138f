// AssignTasksGame: the model of the assign-tasks level. A line of employees each starts with a
// small random load; an employee can carry 1 at most. While the player holds the pointer down,
// work flows at `loadPerSecond` (of scaled time) from the pile to the employee in front; releasing
// sends that employee away and brings the next one. The level is won when the pile is empty, and
// lost when an employee is given more than 1 or the last one leaves with work still in the pile;
// each loss puts its own authored text on the lost screen.
//
// The pile holds exactly the free capacity of all employees less `loadTolerance` per employee,
// so a careful player can always win. The starting loads are drawn from a generator seeded with
// the level's variation at LevelLoaded, so a stage always deals the same line.
//
// Settings that cannot work (no employees, a rate that is not a positive number, a negative
// tolerance) are content errors raised when the level loads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/reflect/Fields.h"
#include "game/core/BusSubscriber.h"
#include "game/core/IViewable.h"
#include "libs/Orv.Random/Random.h"

class AssignTasksGame : public BusSubscriber, public IViewable {
  public:
    // Raised once the level has been set up (after the OnChanged of the set-up).
    Engine::Event<> OnInitialized;

    // Number of employees in the line; at least 1.
    std::int32_t numEmployees = 3;
    // Bounds of an employee's starting load (units of one employee's capacity).
    float minRandomLoadAtStart = 0;
    float maxRandomLoadAtStart = 0.2f;
    // Capacity per employee kept out of the pile as slack for the player; 0 or more.
    float loadTolerance = 0.1f;
    // Load units per second of scaled time that flow while the pointer is held; above 0.
    float loadPerSecond = 0.75f;
    // Lost-screen texts (escape sequences allowed) for the two ways of losing.
    std::string loseTextOverworked;
    std::string loseTextNotEmpty;

    static void Describe(Engine::Fields<AssignTasksGame>& f);

    // The employee in front; also how many have been sent away.
    std::int32_t CurrentEmployeeIndex() const { return currentEmployeeIndex_; }
    bool IsAssigning() const { return isAssigning_; }
    // The length of the line (0 before set-up).
    std::int32_t NumEmployees() const { return static_cast<std::int32_t>(employeeLoads.size()); }
    // Work left in the pile per employee of the line; 0 before set-up.
    float UnassignedRatio() const;
    float UnassignedLoad() const { return unassignedLoad; }
    // True from set-up until the level is won or lost.
    bool IsInitialized() const { return isInitialized; }
    // The load of employee `i`; 0 outside the line or before set-up.
    float GetEmployeeLoad(std::int32_t i) const;

    // Starts the flow, if the level is being played and it is not flowing yet. Raises nothing.
    void StartAssigning();
    // Ends the flow and sends the employee in front away, whatever it carries; the last one
    // leaving with work left loses.
    void StopAssigning();

    void Awake() override;
    void Update() override;

  private:
    void CheckSettings() const;
    void Init(std::int32_t seed);
    void Assign(float load);
    void Win();
    void Lose(const std::string& text);

    std::int32_t currentEmployeeIndex_ = 0;
    bool isAssigning_ = false;
    std::vector<float> employeeLoads;
    bool isInitialized = false;
    float unassignedLoad = 0;
    std::optional<Orv::Random::Random> random;
};

/*
 * Runs the level on two flags: isInitialized from set-up to the end of the level, and isAssigning_
 * while work flows. LevelLoaded leads to Init, which deals the loads and computes the pile;
 * StartAssigning and StopAssigning switch the flow, and Update moves one frame's share through
 * Assign. Win and Lose clear both flags, so later presses and frames change nothing until the next
 * Init. OnChanged follows set-up, each Assign and each StopAssigning that is not ignored.
 */
#include "game/minigames/assign_tasks/AssignTasksGame.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/core/AuthoringError.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/LevelSystem.h"
#include "game/progression/screens/GameLostView.h"

void AssignTasksGame::Describe(Engine::Fields<AssignTasksGame>& f) {
    f("numEmployees", &AssignTasksGame::numEmployees)("minRandomLoadAtStart",
                                                      &AssignTasksGame::minRandomLoadAtStart)(
        "maxRandomLoadAtStart", &AssignTasksGame::maxRandomLoadAtStart)(
        "loadTolerance", &AssignTasksGame::loadTolerance)("loadPerSecond", &AssignTasksGame::loadPerSecond)(
        "loseTextOverworked", &AssignTasksGame::loseTextOverworked)("loseTextNotEmpty",
                                                                    &AssignTasksGame::loseTextNotEmpty);
}

void AssignTasksGame::Awake() {
    CheckSettings();
    Subscribe<LevelLoaded>([this](LevelLoaded& m) { Init(m.levelVariation); });
}

void AssignTasksGame::CheckSettings() const {
    auto refuse = [this](const char* field, const std::string& problem) {
        ThrowAuthoringError(*this, std::string("AssignTasksGame.") + field, problem);
    };
    // The pile is shared out per employee (UnassignedRatio divides by the count).
    if (numEmployees < 1) refuse("numEmployees", "expected 1 or more, found " + std::to_string(numEmployees));
    // No flow, or a flow back into the pile, could never empty it.
    if (!std::isfinite(loadPerSecond) || loadPerSecond <= 0)
        refuse("loadPerSecond", "expected a number above 0, found " + std::to_string(loadPerSecond));
    // A negative slack would put more work in the pile than the line can carry.
    if (!std::isfinite(loadTolerance) || loadTolerance < 0)
        refuse("loadTolerance", "expected 0 or more, found " + std::to_string(loadTolerance));
    // A NaN load would make the pile NaN as well, and both end tests in Assign would then stay
    // false, so the level could not finish.
    if (!std::isfinite(minRandomLoadAtStart))
        refuse("minRandomLoadAtStart", "expected a number, found " + std::to_string(minRandomLoadAtStart));
    if (!std::isfinite(maxRandomLoadAtStart))
        refuse("maxRandomLoadAtStart", "expected a number, found " + std::to_string(maxRandomLoadAtStart));
}

float AssignTasksGame::UnassignedRatio() const {
    if (employeeLoads.empty()) return 0;
    return unassignedLoad / static_cast<float>(employeeLoads.size());
}

float AssignTasksGame::GetEmployeeLoad(std::int32_t i) const {
    // After the last employee leaves, the current index equals the line's length, and the view
    // still asks for that load; it gets 0.
    if (i < 0 || i >= NumEmployees()) return 0;
    return employeeLoads[static_cast<std::size_t>(i)];
}

void AssignTasksGame::Init(std::int32_t seed) {
    // A fresh generator at each set-up makes the loads depend on the seed alone, not on levels
    // played before.
    random.emplace(seed);
    employeeLoads.assign(static_cast<std::size_t>(numEmployees), 0.0f);
    for (float& load : employeeLoads) load = random->NextFloat(minRandomLoadAtStart, maxRandomLoadAtStart);
    currentEmployeeIndex_ = 0;
    isAssigning_ = false;
    isInitialized = true;
    float sum = 0;
    for (float load : employeeLoads) sum += load;
    const auto count = static_cast<float>(numEmployees);
    // Three employees starting at 0.1, 0.2 and 0 with a tolerance of 0.1 give (3 - 0.3) - 0.3 =
    // 2.4 units of work.
    unassignedLoad = (count - sum) - loadTolerance * count;
    OnChanged.Invoke();
    OnInitialized.Invoke();
}

void AssignTasksGame::StartAssigning() {
    if (!isInitialized || isAssigning_) return;
    isAssigning_ = true;
}

void AssignTasksGame::StopAssigning() {
    // A release without a running flow must not send anyone away, for instance when the level
    // ended while the pointer was still down.
    if (!isInitialized || !isAssigning_) return;
    isAssigning_ = false;
    ++currentEmployeeIndex_;
    // Reaching the end of the line here means work is left, because Assign ends the level as soon
    // as the pile is empty.
    if (currentEmployeeIndex_ >= NumEmployees()) Lose(loseTextNotEmpty);
    OnChanged.Invoke();
}

void AssignTasksGame::Update() {
    if (isAssigning_) Assign(loadPerSecond * Engine::Time::deltaTime());
}

void AssignTasksGame::Assign(float load) {
    // isAssigning_ implies set-up, so the employee in front is one of the line.
    float& carried = employeeLoads[static_cast<std::size_t>(currentEmployeeIndex_)];
    // At 0.75 units per second, a frame of 0.02 seconds moves 0.015 units from the pile to the
    // employee.
    unassignedLoad -= load;
    carried += load;
    // Tested before the pile, so a step that both overloads the employee and empties the pile is a
    // loss. The index stays, which lets the view show the overload on this figure.
    if (carried > 1) {
        Lose(loseTextOverworked);
    } else if (unassignedLoad <= 0) {
        // Counts the employee in front as finished too, since no release will do it after the win.
        ++currentEmployeeIndex_;
        Win();
    }
    OnChanged.Invoke();
}

void AssignTasksGame::Win() {
    // Both flags fall before LevelSystem is called, so anything that reacts to the win already
    // sees the level as over.
    isInitialized = false;
    isAssigning_ = false;
    LevelSystem::Instance().Win();
}

void AssignTasksGame::Lose(const std::string& text) {
    isInitialized = false;
    isAssigning_ = false;
    LevelSystem::Instance().Lose();
    // The failure has just shown the lost screen with a random text; the reason replaces it.
    // An unauthored reason keeps the random text rather than blanking the screen.
    if (text.empty()) return;
    if (auto* lost = Engine::FindFirstObjectByType<GameLostView>()) lost->SetText(text);
}

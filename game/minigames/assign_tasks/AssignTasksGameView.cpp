/*
 * Mirrors the model in figures, dots, animators and sound. Awake binds the target, checks the
 * figures and subscribes; LevelLoaded deals the looks, and OnInitialized runs Init, which sets up
 * the whole line. After that Sync updates only the figure in front, so an employee sent away keeps
 * the load it last showed. The model and this view draw from separate generators made from the
 * same level variation.
 */
#include "game/minigames/assign_tasks/AssignTasksGameView.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "engine/core/Scene.h"
#include "game/core/AuthoringError.h"
#include "game/progression/LevelMessages.h"
#include "libs/Orv.Random/FisherYatesShuffle.h"
#include "libs/Orv.Random/Random.h"

void AssignTasksGameView::Describe(Engine::Fields<AssignTasksGameView>& f) {
    f("progressView", &AssignTasksGameView::progressView)("employeesAnimator",
                                                          &AssignTasksGameView::employeesAnimator)(
        "taskStackAnimator", &AssignTasksGameView::taskStackAnimator)("employees",
                                                                      &AssignTasksGameView::employees)(
        "onboardingObject", &AssignTasksGameView::onboardingObject)("pourSound",
                                                                    &AssignTasksGameView::pourSound);
}

void AssignTasksGameView::Awake() {
    // Must come first: CheckFigures and the OnInitialized subscription both dereference the
    // target.
    AutoBind();
    CheckFigures();
    target->OnInitialized.Add(this, [this] { Init(); });
    subscriptions_.Subscribe<LevelLoaded>([this](LevelLoaded& m) { RandomizeEmployees(m.levelVariation); });
    subscriptions_.Subscribe<LevelComplete>([this](LevelComplete&) { HideOnboarding(); });
    subscriptions_.Subscribe<LevelFailed>([this](LevelFailed&) { HideOnboarding(); });
}

void AssignTasksGameView::OnDestroy() {
    subscriptions_.UnsubscribeAll();
}

void AssignTasksGameView::CheckFigures() const {
    auto refuse = [this](const std::string& field, const std::string& problem) {
        ThrowAuthoringError(*this, "AssignTasksGameView." + field, problem);
    };
    // Uses the authored count, since NumEmployees() is still 0 before set-up. For 3 employees at
    // least 4 figures are needed.
    const std::int32_t needed = target->numEmployees + 1;
    if (static_cast<std::int32_t>(employees.size()) < needed)
        refuse("employees", "expected at least " + std::to_string(needed) + " figures (numEmployees " +
                                std::to_string(target->numEmployees) +
                                " of AssignTasksGame, and one more), found " +
                                std::to_string(employees.size()));
    for (std::size_t i = 0; i < employees.size(); ++i) {
        const std::string field = "employees[" + std::to_string(i) + "]";
        if (!employees[i]) refuse(field, "expected a reference to an AssignTaskLoadView, found none");
        // The looks are dealt out modulo the fewest any figure has.
        if (employees[i]->NumVariations() < 1) refuse(field + ".variations", "expected at least one look");
    }
}

void AssignTasksGameView::Sync(AssignTasksGame* game) {
    if (!game) return;
    const std::int32_t n = game->CurrentEmployeeIndex();
    if (progressView) progressView->SetNumFinished(n);
    if (employeesAnimator) employeesAnimator->SetInteger(employeeIndexHash, n);
    // The index can equal the line's length once the last employee has left, so it is checked
    // against the figures and not against the model's line.
    if (n >= 0 && static_cast<std::size_t>(n) < employees.size() && employees[static_cast<std::size_t>(n)])
        employees[static_cast<std::size_t>(n)]->SetLoad(game->GetEmployeeLoad(n));
    if (taskStackAnimator) {
        taskStackAnimator->SetFloat(taskStackHash, game->UnassignedRatio());
        taskStackAnimator->SetBool(isAssigningHash, game->IsAssigning());
    }
    // Acts only when the sound and the flow disagree. Sync can run every frame while work flows,
    // and calling Play each time could restart the sound.
    if (pourSound && game->IsAssigning() != pourSound->isPlaying()) {
        if (game->IsAssigning())
            pourSound->Play();
        else
            pourSound->Stop();
    }
}

void AssignTasksGameView::Init() {
    AssignTasksGame* game = target.get();
    if (!game) return;
    if (progressView) progressView->SetNumDots(game->NumEmployees());
    for (std::size_t i = 0; i < employees.size(); ++i) {
        if (!employees[i]) continue;
        const auto index = static_cast<std::int32_t>(i);
        // With 3 employees and 4 figures, figures 0 to 2 are shown and figure 3 is hidden; its
        // load reads as 0.
        employees[i]->gameObject()->SetActive(index < game->NumEmployees());
        employees[i]->SetLoad(game->GetEmployeeLoad(index));
    }
}

void AssignTasksGameView::RandomizeEmployees(std::int32_t seed) {
    // -1 means no figure has been seen yet, so the first one sets the minimum.
    std::int32_t m = -1;
    for (auto& employee : employees)
        if (employee) m = m < 0 ? employee->NumVariations() : std::min(m, employee->NumVariations());
    // Without figures or looks there is nothing to deal, and the modulo below would divide by
    // zero.
    if (m < 1) return;
    std::vector<std::int32_t> looks(static_cast<std::size_t>(m));
    std::iota(looks.begin(), looks.end(), 0);
    // A local generator, so shuffling the looks does not use up draws of the model's starting
    // loads.
    Orv::Random::Random random(seed);
    std::vector<std::int32_t> shuffled = Orv::Random::FisherYatesShuffle::Shuffle(looks, random);
    // If three looks are shuffled to 2, 0, 1, figures 0 to 3 get 2, 0, 1, 2; looks repeat only
    // when there are more figures than looks.
    for (std::size_t i = 0; i < employees.size(); ++i)
        if (employees[i]) employees[i]->SetVariation(shuffled[i % shuffled.size()]);
}

void AssignTasksGameView::HideOnboarding() {
    if (onboardingObject) onboardingObject->SetActive(false);
}

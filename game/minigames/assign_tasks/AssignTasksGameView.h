// AssignTasksGameView: shows the assign-tasks line: the line's animator brings the employee in
// front forward ("level"), the pile's animator shows what is left ("stackBlend", the pile per
// employee) and whether work is flowing ("shooting"), one progress dot per employee fills as each
// is sent away, and every employee gets a look drawn from the level's variation.
//
// `employees` needs one figure more than the model has employees: when the last one leaves,
// CurrentEmployeeIndex equals the line's length and that (hidden) figure is the one synced. Fewer
// figures, or a figure without looks, is a content error raised when the level loads. The pour
// sound plays while work flows.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "game/core/BusSubscriber.h"
#include "game/core/View.h"
#include "game/minigames/assign_tasks/AssignTaskLoadView.h"
#include "game/minigames/assign_tasks/AssignTasksGame.h"
#include "game/progression/screens/ProgressView.h"

class AssignTasksGameView : public View<AssignTasksGame> {
  public:
    static constexpr int employeeIndexHash = Engine::Animator::StringToHash("level");
    static constexpr int taskStackHash = Engine::Animator::StringToHash("stackBlend");
    static constexpr int isAssigningHash = Engine::Animator::StringToHash("shooting");

    Engine::Ref<ProgressView> progressView;
    Engine::Ref<Engine::Animator> employeesAnimator;
    Engine::Ref<Engine::Animator> taskStackAnimator;
    // The figures in line order; at least the model's numEmployees + 1.
    std::vector<Engine::Ref<AssignTaskLoadView>> employees;
    // The hint shown during play; hidden when the level ends.
    Engine::Ref<Engine::GameObject> onboardingObject;
    // Plays (looped) while work flows; none is silent.
    Engine::Ref<Engine::AudioSource> pourSound;

    static void Describe(Engine::Fields<AssignTasksGameView>& f);

    void Sync(AssignTasksGame* game) override;
    // Gives figure i the look at position (i mod m) of the looks 0..m-1 shuffled with `seed`,
    // m being the fewest looks any figure has.
    void RandomizeEmployees(std::int32_t seed);

    void Awake() override;
    void OnDestroy() override;

  private:
    void CheckFigures() const;
    void Init();
    void HideOnboarding();

    BusSubscriptions subscriptions_;
};

// WhackASlackerGameView: the level's time bar, and the pairing of the authored cubicle views with
// the game's workers by index once the level has loaded.
#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/ui/Image.h"
#include "game/core/BusSubscriber.h"
#include "game/core/View.h"
#include "game/minigames/whack_a_slacker/SlackerView.h"
#include "game/minigames/whack_a_slacker/WhackASlackerGame.h"

class WhackASlackerGameView : public View<WhackASlackerGame> {
  public:
    // The time bar; its fill amount is the fraction of the level's time that has passed.
    Engine::Ref<Engine::UI::Image> timeFillImage;
    // The cubicles, in the order of the game's workers; at least six.
    std::vector<Engine::Ref<SlackerView>> slackerViews;

    static void Describe(Engine::Fields<WhackASlackerGameView>& f);

    void SetTimerRatio(float timerRatio);
    // Binds cubicle i to worker i. Fewer cubicles than workers (or a missing one) is a
    // MissingObjectError naming the index: a worker nobody can see or tap would lose the level.
    void InitSlackers();

    void Awake() override;
    void OnDestroy() override;

  private:
    BusSubscriptions subscriptions_;
};

// ProgressView: the row of progress dots for minigames with several steps. The minigame's view
// sets the number of dots once when the level is set up and the number of finished ones as steps
// are completed; the first NumFinished dots show as finished.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Fields.h"
#include "game/progression/screens/ProgressDotView.h"

class ProgressView : public Engine::Component {
  public:
    // Parent under which the dots are created (this view's own object when unset).
    Engine::Ref<Engine::Transform> dotParent;
    // Template cloned once per dot.
    Engine::Ref<ProgressDotView> dotTemplate;

    static void Describe(Engine::Fields<ProgressView>& f);

    std::int32_t NumFinished() const { return numFinished_; }
    // The dots currently shown, in creation order.
    const std::vector<Engine::Ref<ProgressDotView>>& Dots() const { return dots; }

    // Replaces every dot by `numDots` new ones (0 removes them all) and shows the kept finished
    // count on them. The old dot objects go at the end of the frame. A negative count is an
    // argument error, and nothing changes.
    void SetNumDots(std::int32_t numDots);
    // Dots 0 to numFinished - 1 show as finished, the rest not; the count is kept for later rows.
    void SetNumFinished(std::int32_t numFinished);
    // A clone of the template under the parent.
    ProgressDotView* CreateDot();

  private:
    std::int32_t numFinished_ = 0;
    std::vector<Engine::Ref<ProgressDotView>> dots;
};

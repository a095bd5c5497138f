// StonksPuzzleGameView: builds the strips once the puzzle has been drawn and keeps them in step.
// One chart picture is picked from `textures` with the process-wide generator (not seeded by
// the level, so the picture varies while the arrangement stays), cut into NumSegments vertical
// strips of equal width, and one clone of `segmentTemplate` is made per strip under
// `segmentParent`, side by side across the parent's width. A strip's tap toggles its segment.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Fields.h"
#include "engine/render/Texture2D.h"
#include "game/core/View.h"
#include "game/minigames/stonks/StonksPuzzleGame.h"
#include "game/minigames/stonks/StonksPuzzleSegmentView.h"

class StonksPuzzleGameView : public View<StonksPuzzleGame> {
  public:
    // The chart pictures to choose from; at least one.
    std::vector<std::shared_ptr<Engine::Texture2D>> textures;
    // Cloned once per strip; its anchors are set to the strip's share of the parent's width.
    Engine::Ref<StonksPuzzleSegmentView> segmentTemplate;
    // Parent of the strips (this view's own object when unset).
    Engine::Ref<Engine::Transform> segmentParent;

    static void Describe(Engine::Fields<StonksPuzzleGameView>& f);

    // The strips, in segment order; filled by InitSegments.
    const std::vector<Engine::Ref<StonksPuzzleSegmentView>>& SegmentViews() const { return segmentViews; }
    // The picture the strips were cut from; none before InitSegments.
    const std::shared_ptr<Engine::Texture2D>& Picture() const { return picture_; }

    // Replaces any earlier strips by one per segment of the bound puzzle.
    void InitSegments();
    void Sync(StonksPuzzleGame* game) override;

    void Awake() override;

  private:
    std::vector<Engine::Ref<StonksPuzzleSegmentView>> segmentViews;
    std::shared_ptr<Engine::Texture2D> picture_;
};

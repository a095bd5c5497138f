/*
 * Checks the authored pictures and the strip template on waking, then rebuilds the row of strips
 * whenever the puzzle reports that it is initialized. After that, taps and state travel in a loop:
 * a click on a strip toggles the segment in the model, and Sync carries the model's state back to
 * the strips. A strip's position in segmentViews is its segment index in the model, so the order
 * of the list must not change.
 */
#include "game/minigames/stonks/StonksPuzzleGameView.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/random/GlobalRandom.h"
#include "game/core/AuthoringError.h"

void StonksPuzzleGameView::Describe(Engine::Fields<StonksPuzzleGameView>& f) {
    f("textures", &StonksPuzzleGameView::textures)("segmentTemplate", &StonksPuzzleGameView::segmentTemplate)(
        "segmentParent", &StonksPuzzleGameView::segmentParent)("segmentViews",
                                                               &StonksPuzzleGameView::segmentViews);
}

void StonksPuzzleGameView::Awake() {
    if (textures.empty())
        ThrowAuthoringError(*this, "StonksPuzzleGameView.textures", "must list at least one chart picture");
    for (std::size_t i = 0; i < textures.size(); ++i)
        if (!textures[i])
            ThrowAuthoringError(*this, "StonksPuzzleGameView.textures[" + std::to_string(i) + "]",
                                "must be a picture");
    if (!segmentTemplate)
        ThrowAuthoringError(*this, "StonksPuzzleGameView.segmentTemplate",
                            "must reference a StonksPuzzleSegmentView template");
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // Testing the template here reports a bad duration before any clone is made.
    if (!(segmentTemplate->flipDuration > 0))
        ThrowAuthoringError(*this, "StonksPuzzleGameView.segmentTemplate",
                            "its StonksPuzzleSegmentView.flipDuration must be greater than 0 seconds");
    AutoBind();
    // Comes after AutoBind, since it dereferences the target bound there.
    target->OnInitialized.Add(this, [this] { InitSegments(); });
}

void StonksPuzzleGameView::InitSegments() {
    StonksPuzzleGame* game = target.get();
    if (!game) return;
    // The old strips must be destroyed before the list is cleared, because the list is what still
    // leads to them.
    for (auto& old : segmentViews)
        if (old) Engine::Destroy(old->gameObject());
    segmentViews.clear();

    const std::int32_t count = game->NumSegments();
    if (count < 1) return;
    // The upper bound is the size of the list, so the pick relies on Range leaving that bound out.
    // Awake has already refused an empty list.
    picture_ = textures[static_cast<std::size_t>(
        Engine::GlobalRandom::Range(0, static_cast<std::int32_t>(textures.size())))];
    const float w = static_cast<float>(picture_->width()) / static_cast<float>(count);
    const float h = static_cast<float>(picture_->height());
    Engine::GameObject* parent = segmentParent ? segmentParent->gameObject() : gameObject();

    segmentViews.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        StonksPuzzleSegmentView* strip = Engine::Instantiate(*segmentTemplate, parent);
        if (auto* rect = dynamic_cast<Engine::RectTransform*>(strip->transform())) {
            const float n = static_cast<float>(count);
            // Only the horizontal anchors change; the vertical ones stay as authored in the
            // template. With 5 segments, strip 2 spans 0.4 to 0.6 of the parent, and from a
            // picture 800 wide it shows the 160 pixels starting at x = 320.
            rect->anchorMin = {static_cast<float>(i) / n, rect->anchorMin.y};
            rect->anchorMax = {static_cast<float>(i + 1) / n, rect->anchorMax.y};
        }
        auto sprite = Engine::Sprite::Create(picture_, {w * static_cast<float>(i), 0, w, h}, {0, 0});
        strip->Init(std::move(sprite), game->GetSegment(i));
        // Captures the index and looks the model up at click time, so a click once the puzzle is
        // gone does nothing.
        strip->OnClicked.Add(this, [this, i] {
            if (StonksPuzzleGame* model = target.get()) model->ToggleSegment(i);
        });
        segmentViews.emplace_back(strip);
    }
}

void StonksPuzzleGameView::Sync(StonksPuzzleGame* game) {
    if (!game || !game->IsInitialized()) return;
    for (std::size_t i = 0; i < segmentViews.size(); ++i)
        if (segmentViews[i]) segmentViews[i]->SetSegment(game->GetSegment(static_cast<std::int32_t>(i)));
}

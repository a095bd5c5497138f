/*
 * Turns drag samples into line objects. Draw maps each sample onto the sheet and adds it to the
 * current stroke, cloning a new one when there is none. The end-drag handler added in Awake drops
 * the current stroke while the list keeps it, so a finished stroke stays until ResetPaper.
 */
#include "game/minigames/paper/LineRendererPaperView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "game/core/AuthoringError.h"

void LineRendererPaperView::Describe(Engine::Fields<LineRendererPaperView>& f) {
    f.Include<PaperView>();
    f("lineTemplate", &LineRendererPaperView::lineTemplate);
}

void LineRendererPaperView::Awake() {
    if (!image)
        ThrowAuthoringError(*this, "LineRendererPaperView.image", "must reference the sheet's RawImage");
    if (!lineTemplate)
        ThrowAuthoringError(*this, "LineRendererPaperView.lineTemplate",
                            "must reference a LineRenderView template");
    OnEndDrag.Add(this, [this](Engine::PointerEventData&) { currentLineView = nullptr; });
}

LineRenderView* LineRendererPaperView::CreateLineRenderer() {
    if (!lineTemplate) return nullptr;
    return Engine::Instantiate(*lineTemplate, gameObject());
}

void LineRendererPaperView::StopDrawing() {
    currentLineView = nullptr;
}

void LineRendererPaperView::ResetPaper() {
    // The check skips entries that no longer refer to a stroke.
    for (auto& line : lineViews)
        if (line) Engine::Destroy(line->gameObject());
    lineViews.clear();
}

void LineRendererPaperView::Draw(Engine::Vector3 screenPosition) {
    Engine::Vector2 local;
    // A sample off the sheet adds no point but leaves the stroke open, so a drag that leaves and
    // returns is joined by a straight segment.
    if (!TryGetLocalPosition({screenPosition.x, screenPosition.y}, local)) return;
    // A destroyed stroke (after a reset) reads as none: the next sample starts a new one.
    if (!currentLineView || currentLineView->IsDestroyRequested()) {
        LineRenderView* line = CreateLineRenderer();
        if (!line) return;
        currentLineView = line;
        lineViews.emplace_back(line);
    }
    currentLineView->AddLocalPoint({local.x, local.y, 0});
}

/*
 * Holds the line renderer found on its own object at Awake and appends stroke points to it.
 */
#include "game/minigames/paper/LineRenderView.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"

void LineRenderView::Awake() {
    lineRenderer = gameObject()->GetComponent<Engine::UI::UILineRenderer>();
    if (!lineRenderer)
        throw Engine::MissingObjectError(ToString() + " did not find a UILineRenderer on its object");
}

void LineRenderView::AddLocalPoint(Engine::Vector3 localPoint) {
    Engine::UI::UILineRenderer* line = lineRenderer.get();
    if (!line) return;
    const int count = line->positionCount();
    // Grown first, so the old count, say 3, is the new last index.
    line->SetPositionCount(count + 1);
    line->SetPosition(count, localPoint);
}

// LineRenderView: one stroke on a line paper. Its object carries the interface line renderer
// that shows the stroke; each drag sample appends one point in the sheet's local space.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/UILineRenderer.h"

class LineRenderView : public Engine::Component {
  public:
    static void Describe(Engine::Fields<LineRenderView>&) {}

    Engine::UI::UILineRenderer* LineRenderer() const { return lineRenderer.get(); }

    // The line grows by one point, the new last one.
    void AddLocalPoint(Engine::Vector3 localPoint);

    // Fetches the line renderer on the same object; none is a MissingObjectError.
    void Awake() override;

  private:
    Engine::Ref<Engine::UI::UILineRenderer> lineRenderer;
};

// UILineRenderer: a polyline drawn as part of the user interface, in its widget's local space
// (reference pixels from the pivot), so that it lies on top of the widgets drawn before it, as
// ink on a sheet. The 3-D LineRenderer draws in the scene under the interface instead.
//
//   { "type": "UILineRenderer", "positions": [[0, 0, 0], [40, 12, 0]], "width": 6,
//     "color": "#2E2A3A", "raycastTarget": false }
//
// Each segment is a band `width` wide with square ends that reach half the width past its points,
// so the joints of a finger's path close without gaps. Only x and y of the points are used. A
// line needs two points to show; repeated points draw nothing of their own.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {

class UILineRenderer : public Graphic {
  public:
    float width = 4;  // reference pixels; below 0 counts as 0

    UILineRenderer();
    static void Describe(Fields<UILineRenderer>& f);

    int positionCount() const { return static_cast<int>(positions_.size()); }
    // Grows with points at the origin or drops points from the end.
    void SetPositionCount(int count);
    // Throws ArgumentOutOfRangeError when `index` is not below positionCount().
    void SetPosition(int index, Vector3 position);
    Vector3 GetPosition(int index) const;
    const std::vector<Vector3>& positions() const { return positions_; }

    void Populate(const Rect& localRect, const UiDrawContext& ctx) override;

  private:
    std::vector<Vector3> positions_;
};

}  // namespace Engine::UI

// Canvas: the root of a screen-space user interface. Its rect transform covers the whole screen;
// the widgets under it are laid out in reference pixels and scaled to the real screen.
//
// Scaling: with the default Expand mode the 720x1280 reference fits inside the screen and the
// longer side gets extra room (a tall phone gets a taller canvas, never a cropped one).
// MatchWidthOrHeight blends between fitting the width (0) and the height (1), as is usual.
// Every scale mode but ConstantPixelSize is held at or above the runtime's scale floor
// (SetScaleFloor), so that on a wide or small window widgets keep a size a thumb can hit.
// Canvases draw in increasing sortingOrder (later ones on top), then in scene order.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/Fields.h"

namespace Engine {

enum class CanvasScaleMode { Expand, MatchWidthOrHeight, ConstantPixelSize };

class Canvas : public Component {
  public:
    Vector2 referenceResolution{720, 1280};
    CanvasScaleMode scaleMode = CanvasScaleMode::Expand;
    float matchWidthOrHeight = 0;  // MatchWidthOrHeight: 0 = width, 1 = height
    int sortingOrder = 0;

    static void Describe(Fields<Canvas>& f);

    // Screen pixels per reference pixel for the current screen.
    float scaleFactor() const;

    // The smallest scale factor any canvas of the current runtime uses (0: none, the default).
    static void SetScaleFloor(float floor);
    static float ScaleFloor();
    // The canvas size in reference pixels (the screen divided by the scale factor).
    Vector2 size() const;

  private:
    float FittedScale() const;  // the scale mode's own answer, before the floor
};

}  // namespace Engine

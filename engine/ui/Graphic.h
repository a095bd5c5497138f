// Graphic: the base of every widget that draws (Image, RawImage, Text). It owns the colour and
// whether the widget catches pointer input, and turns its geometry into screen triangles.
#pragma once

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/Fields.h"
#include "engine/render/DrawList2D.h"

namespace Engine {
class Texture2D;
}

namespace Engine::UI {

// Where a widget's local geometry lands: local units (reference pixels, relative to the pivot)
// to screen pixels.
struct UiDrawContext {
    Matrix4 localToScreen{1};
    DrawList2D* list = nullptr;
    float pixelScale = 1;  // screen pixels per local unit, for picking glyph sizes
    // The screen in pixels; quads wholly outside it are left out. Empty: nothing is left out.
    Rect screen{};

    // An axis-aligned local rectangle with its texture rectangle. Adds nothing for what cannot
    // change a pixel: a fully transparent colour, no area, or no part on the screen.
    void AddRect(const Rect& local, const Rect& uv, const Color& color, const Texture2D* texture) const;
};

class Graphic : public Component {
  public:
    Color color{1, 1, 1, 1};
    // Whether the UI ray cast hits this widget (and so whether it takes pointer input).
    bool raycastTarget = true;

    static void Describe(Fields<Graphic>& f);

    // The colour drawn: `color` times the button tint, or the disabled colour in its place.
    Color drawColor() const;
    // Set by a Button that targets this graphic.
    void SetTint(const Color& tint) { tint_ = tint; }
    void SetColorOverride(std::optional<Color> replacement) { override_ = replacement; }

    // Adds the widget's triangles for its local rectangle (relative to the pivot).
    virtual void Populate(const Rect& localRect, const UiDrawContext& ctx) = 0;

  private:
    Color tint_{1, 1, 1, 1};
    std::optional<Color> override_;
};

}  // namespace Engine::UI

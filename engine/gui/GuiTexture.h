// GuiTexture: keeps a texture on screen through GUI::DrawTexture at every GUI pass — a crosshair,
// a debug marker — without writing a component for it.
//
//   { "type": "GuiTexture", "texture": {"asset": "showcase3d/crosshair.png"},
//     "anchor": [0.5, 0.5], "size": [72, 72], "tint": "#FFFFFF" }
//
// The picture is centred on `anchor`, a point of the screen in fractions of its width and height
// from the top-left corner, and is `size` pixels large.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/reflect/Fields.h"
#include "engine/render/Texture2D.h"

namespace Engine {

class GuiTexture : public Component {
  public:
    std::shared_ptr<Texture2D> texture;  // nothing is drawn without one
    Vector2 anchor{0.5f, 0.5f};
    Vector2 size{64, 64};
    Color tint{1, 1, 1, 1};

    static void Describe(Fields<GuiTexture>& f) {
        f("texture", &GuiTexture::texture);
        f("anchor", &GuiTexture::anchor);
        f("size", &GuiTexture::size);
        f("tint", &GuiTexture::tint);
    }

    // The rectangle drawn on the current screen (top-left origin).
    Rect ScreenRect() const;
    void OnGUI() override;
};

}  // namespace Engine

/*
 * Places a texture around its anchor and queues it at each GUI pass.
 */
#include "engine/gui/GuiTexture.h"

#include "engine/core/Screen.h"
#include "engine/gui/GUI.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine {

Rect GuiTexture::ScreenRect() const {
    const Vector2 centre(anchor.x * float(Screen::width()), anchor.y * float(Screen::height()));
    // A screen 800 wide, anchor 0.5 and size 64 give x 368.
    return {centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
}

void GuiTexture::OnGUI() {
    if (texture) GUI::DrawTexture(ScreenRect(), *texture, tint);
}

}  // namespace Engine

/*
 * Gathers the enabled root canvases, sorts them and recurses through their objects, handing each
 * live graphic and its frame to a visitor. BuildDrawList's visitor has the graphic populate the
 * draw list; Raycast's visitor tests the point against the graphic's rectangle. Both go through
 * ForEachGraphic, whose canvas list is static and unguarded, so the walks belong on one thread.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/StableSort.h"
#include "engine/core/Transform.h"
#include "engine/input/ScreenRects.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"

namespace Engine::UI {
namespace {

// Root canvases in draw order: increasing sortingOrder, then scene and hierarchy order.
void RootCanvases(std::vector<Canvas*>& out) {
    out.clear();
    if (!Runtime::TryCurrent()) return;
    // A nested canvas fails the root test; it is met while its root is walked, and listing it here
    // as well would visit its graphics twice.
    for (Canvas* c : Runtime::Current().Enabled<Canvas>())
        if (c->isActiveAndEnabled() && RectTransformUtility::RootCanvas(*c->gameObject()) == c)
            out.push_back(c);
    // Stability keeps ties in the order Enabled gave them: sorting orders 1, 0, 1 become 0, the
    // first 1, then the second 1.
    StableSortInPlace(out.begin(), out.end(),
                      [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
}

// Visits an object's own graphics before its children, so children land in front of their parent
// and later siblings in front of earlier ones. `frame` is already that of `object`.
template <class Visit>
void Walk(const GameObject& object, const UiFrame& frame, Visit& visit) {
    for (auto& c : object.components())
        if (auto* g = dynamic_cast<Graphic*>(c.get());
            g && g->isActiveAndEnabled() && !g->IsDestroyRequested())
            visit(*g, frame);
    for (auto& child : object.children()) {
        // Skipping a child prunes its whole subtree.
        if (!child->activeSelf() || child->IsDestroyRequested()) continue;
        Walk(*child, RectTransformUtility::ChildFrame(frame, *child), visit);
    }
}

// Calls visit(graphic, frame) for every drawn widget, back to front.
template <class Visit>
void ForEachGraphic(Visit visit) {
    // The list's memory is kept between frames; a visit that walks the graphics again (none
    // does) would get a list of its own.
    static std::vector<Canvas*> kept;
    static bool inUse = false;
    std::vector<Canvas*> own;
    std::vector<Canvas*>& roots = inUse ? own : kept;
    const bool outer = !inUse;
    inUse = true;
    // Clears the flag even if a visit throws. Only the outermost call does so: a nested one
    // returning must not free `kept` while the outer loop still iterates over it, since
    // RootCanvases would clear it.
    struct Release {
        bool outer;
        ~Release() {
            if (outer) inUse = false;
        }
    } release{outer};
    RootCanvases(roots);
    for (Canvas* canvas : roots)
        Walk(*canvas->gameObject(), RectTransformUtility::CanvasFrame(*canvas), visit);
}

// Brings the point into the widget's own space, so rotated and scaled rectangles need no special
// case. With scale 2 and offset (100, 50), screen (120, 70) becomes local (10, 10). A frame
// flattened to no area, such as x scale 0, has determinant 0 and no inverse, so it is never hit.
bool Hit(const UiFrame& f, Vector2 screen) {
    float det = f.localToScreen[0][0] * f.localToScreen[1][1] - f.localToScreen[0][1] * f.localToScreen[1][0];
    if (std::abs(det) < 1e-12f) return false;
    Vector2 local = Vector2(glm::inverse(f.localToScreen) * Vector4(screen, 0, 1));
    return f.rect.Contains(local);
}

}  // namespace

void UiSystem::RegisterPasses() {
    GraphicsDevice::AddOverlayPass(100, [](Runtime&, int width, int height, DrawList2D& out) {
        UiSystem::BuildDrawList(out, Vector2(float(width), float(height)));
    });
    EventSystem::AddRaycaster(
        [](Vector2 position, std::vector<RaycastResult>& out) { UiSystem::Raycast(position, out); });
    EventSystem::AddScreenRectProvider(
        [](const GameObject& o) { return RectTransformUtility::ScreenRect(o); });
}

void UiSystem::BuildDrawList(DrawList2D& out, Vector2 screenSize) {
    const Canvas* canvas = nullptr;
    // The initial 1 also serves leading graphics whose frame has no canvas: null equals the
    // starting `canvas`, so the lookup below is skipped.
    float pixelScale = 1;  // the canvas's scale factor, worked out once per canvas
    ForEachGraphic([&](Graphic& g, const UiFrame& f) {
        if (f.canvas != canvas) {
            canvas = f.canvas;
            pixelScale = canvas ? canvas->scaleFactor() : 1.0f;
        }
        UiDrawContext ctx;
        ctx.localToScreen = f.localToScreen;
        ctx.list = &out;
        ctx.pixelScale = pixelScale;
        ctx.screen = {0, 0, screenSize.x, screenSize.y};
        g.Populate(f.rect, ctx);
    });
}

void UiSystem::BuildDrawList(DrawList2D& out) {
    BuildDrawList(out, Vector2(float(Screen::width()), float(Screen::height())));
}

void UiSystem::Raycast(Vector2 screenPosition, std::vector<RaycastResult>& out) {
    int order = 0;
    ForEachGraphic([&](Graphic& g, const UiFrame& f) {
        // Counted before the test, so missed graphics leave gaps: if the second of three is no
        // target, hits get base + 1 and base + 3. Floats hold whole numbers exactly up to
        // 16,777,216, so neighbouring orders stay distinct above the base.
        ++order;
        if (g.raycastTarget && Hit(f, screenPosition))
            out.push_back({g.gameObject(), kSortOrderBase + float(order)});
    });
}

}  // namespace Engine::UI

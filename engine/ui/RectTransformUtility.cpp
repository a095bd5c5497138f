/*
 * Works out where widgets are on screen and maps points between screen and widget space. FrameOf
 * finds the outermost canvas, and FrameBelow then builds frames downward from it, each ChildFrame
 * multiplying onto its parent's matrix. The other queries start from such a frame. Frames are
 * computed anew on each call and not cached here, so a changed transform shows at once but
 * repeated queries repeat the walk.
 */
#include "engine/ui/RectTransformUtility.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"

namespace Engine::RectTransformUtility {
namespace {

bool Invertible(const Matrix4& m) {
    // The determinant of the x and y axes is how much the matrix scales area. A scale of 0.01 both
    // ways gives 0.0001 and passes; zero on either axis fails.
    float det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    return std::abs(det) > 1e-12f;
}

// The frame of `object`, a descendant of `root` (or root itself), from root's canvas down. By
// recursion rather than a list of the ancestors: the UI asks for frames every frame.
UiFrame FrameBelow(const GameObject& root, const GameObject& object) {
    // The root must carry a Canvas and the object must be the root or below it; otherwise the
    // recursion would run past the top of the tree.
    if (&object == &root) return CanvasFrame(*root.GetComponent<Canvas>());
    return ChildFrame(FrameBelow(root, *object.parent()), object);
}

}  // namespace

// The climb does not stop at the first canvas: a later, outer one replaces it, so nested canvases
// resolve to the top-most.
Canvas* RootCanvas(const GameObject& object) {
    Canvas* root = nullptr;
    for (const GameObject* o = &object; o; o = o->parent())
        if (auto* c = o->GetComponent<Canvas>()) root = c;
    return root;
}

UiFrame CanvasFrame(Canvas& canvas) {
    float s = canvas.scaleFactor();
    Vector2 size = canvas.size();
    UiFrame f;
    // With a factor of 2, the local point (10, 5) lands on pixel (20, 10). The origin here is the
    // screen's corner, not a pivot.
    f.localToScreen = glm::scale(Matrix4(1), Vector3(s, s, 1));
    f.rect = {0, 0, size.x, size.y};
    f.canvas = &canvas;
    return f;
}

UiFrame ChildFrame(const UiFrame& parent, const GameObject& child) {
    UiFrame f;
    f.canvas = parent.canvas;
    Transform* t = child.transform();
    auto* rt = dynamic_cast<RectTransform*>(t);
    Vector3 scale = t->localScale;
    // A pressed button dips; the dip is part of where it shows, so hits follow it too.
    if (auto* button = child.GetComponent<UI::Button>(); button && button->isActiveAndEnabled())
        scale *= button->visualScale();
    // Scale applies first, then rotation, both about the pivot, because the translation is
    // multiplied in to the left of them.
    Matrix4 rotScale = glm::mat4_cast(t->localRotation) * glm::scale(Matrix4(1), scale);
    if (rt) {
        Rect r = rt->RectInParent({parent.rect.width, parent.rect.height});
        // RectInParent's result is taken from the parent rectangle's corner, while the matrix
        // needs it from the parent's pivot, so parent.rect is added. With the parent's x at -100,
        // a child at 50, 100 wide, with pivot 0.5, has its pivot at -100 + 50 + 50 = 0.
        Vector2 pivotPos(parent.rect.x + r.x + rt->pivot.x * r.width,
                         parent.rect.y + r.y + rt->pivot.y * r.height);
        f.localToScreen = parent.localToScreen * glm::translate(Matrix4(1), Vector3(pivotPos, 0)) * rotScale;
        // Shifted so the pivot is the origin: a width of 100 with pivot 0.5 runs from -50 to 50.
        f.rect = {-rt->pivot.x * r.width, -rt->pivot.y * r.height, r.width, r.height};
    } else {
        // A plain transform inside a canvas keeps its parent's rectangle.
        f.localToScreen = parent.localToScreen *
                          glm::translate(Matrix4(1), Vector3(t->localPosition.x, t->localPosition.y, 0)) *
                          rotScale;
        f.rect = parent.rect;
    }
    return f;
}

std::optional<UiFrame> FrameOf(const GameObject& object) {
    const GameObject* rootObject = nullptr;
    // The same climb as RootCanvas, but it keeps the object, which FrameBelow needs as its
    // stopping point.
    for (const GameObject* o = &object; o; o = o->parent())
        if (o->GetComponent<Canvas>()) rootObject = o;
    if (!rootObject) return std::nullopt;
    return FrameBelow(*rootObject, object);
}

Rect GetRect(const RectTransform& rect) {
    auto f = FrameOf(*rect.gameObject());
    return f ? f->rect : Rect{};
}

std::array<Vector2, 4> GetScreenCorners(const RectTransform& rect) {
    std::array<Vector2, 4> out{};
    auto f = FrameOf(*rect.gameObject());
    if (!f) return out;
    const Rect& r = f->rect;
    Vector2 local[4] = {
        {r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
    for (int i = 0; i < 4; ++i) out[i] = Vector2(f->localToScreen * Vector4(local[i], 0, 1));
    return out;
}

std::optional<Rect> ScreenRect(const GameObject& object) {
    auto* rt = dynamic_cast<RectTransform*>(object.transform());
    // GetScreenCorners gives four zeros when there is no canvas, so that case is told apart here.
    if (!rt || !FrameOf(object)) return std::nullopt;
    auto c = GetScreenCorners(*rt);
    Vector2 lo = c[0], hi = c[0];
    // For a turned widget this box is larger than the widget itself.
    for (auto& p : c) lo = glm::min(lo, p), hi = glm::max(hi, p);
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera*,
                                        Vector2& localPoint) {
    auto f = FrameOf(*rect.gameObject());
    if (!f || !Invertible(f->localToScreen)) return false;
    localPoint = Vector2(glm::inverse(f->localToScreen) * Vector4(screenPoint, 0, 1));
    return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    auto f = FrameOf(*rect.gameObject());
    // Tested in local space, where the rectangle is axis-aligned, so turned and scaled widgets are
    // hit by their true shape.
    return f->rect.Contains(local);
}

bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                        Vector3& worldPoint) {
    // Only the success of this mapping matters; the local point itself is not used.
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    worldPoint = Vector3(screenPoint, 0);
    return true;
}

std::optional<Vector3> PivotWorldPosition(const RectTransform& rect) {
    auto f = FrameOf(*rect.gameObject());
    if (!f) return std::nullopt;
    return Vector3(Vector2(f->localToScreen * Vector4(0, 0, 0, 1)), 0);
}

bool MovePivotToWorldPosition(RectTransform& rect, Vector3 worldPoint) {
    auto f = FrameOf(*rect.gameObject());
    const GameObject* parent = rect.gameObject()->parent();
    // An object without a parent, such as a canvas at the top, has no local space to move in.
    if (!f || !parent) return false;
    auto p = FrameOf(*parent);
    if (!p || !Invertible(p->localToScreen)) return false;
    // The pivot sits at the widget's origin; anchoredPosition moves it one for one in the parent's
    // local space, whatever the anchors.
    const Matrix4 toParent = glm::inverse(p->localToScreen);
    Vector2 now = Vector2(toParent * f->localToScreen * Vector4(0, 0, 0, 1));
    Vector2 wanted = Vector2(toParent * Vector4(worldPoint.x, worldPoint.y, 0, 1));
    // Both points are taken to the parent's space so that its scale is undone. Under a parent
    // scaled by 2 with its origin at pixel 0, going from pixel 100 to 140 is 50 to 70, a move of
    // 20.
    rect.anchoredPosition += wanted - now;
    return true;
}

}  // namespace Engine::RectTransformUtility

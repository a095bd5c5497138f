/*
 * Relays pointer drags to subscribers and converts screen points to the sheet's world or local
 * space. Both conversions go through OnSheet first, so they share one test of what counts as the
 * sheet, and both use the main camera. The rectangle is read from the image on each call, so a
 * moved or resized sheet needs no refresh.
 */
#include "game/minigames/paper/PaperView.h"

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransformUtility.h"

namespace {
// Null when there is no image or its transform is not a RectTransform; callers then treat the
// sheet as absent.
const Engine::RectTransform* RectOf(const Engine::UI::RawImage* image) {
    return image ? dynamic_cast<const Engine::RectTransform*>(image->transform()) : nullptr;
}
}  // namespace

void PaperView::Describe(Engine::Fields<PaperView>& f) {
    f("image", &PaperView::image)("text", &PaperView::text);
}

void PaperView::HandleDrag(Engine::PointerEventData& e) {
    OnDrag.Invoke(e);
}

void PaperView::HandleEndDrag(Engine::PointerEventData& e) {
    OnEndDrag.Invoke(e);
}

void PaperView::SetText(const std::string& newText) {
    if (text) text->text = newText;
}

bool PaperView::OnSheet(Engine::Vector2 screenPosition) const {
    const Engine::RectTransform* rect = RectOf(image.get());
    Engine::Vector2 local;
    if (!rect || !Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
                     *rect, screenPosition, Engine::Camera::main(), local))
        return false;
    // The sheet's edges belong to it, the top and right ones too: a finger on the last pixel row
    // still writes.
    const Engine::Rect r = Engine::RectTransformUtility::GetRect(*rect);
    // With r.x = -50 and width 100, local.x from -50 to 50 is accepted, both ends included.
    return local.x >= r.x && local.y >= r.y && local.x <= r.x + r.width && local.y <= r.y + r.height;
}

bool PaperView::TryGetWorldPosition(Engine::Vector2 screenPosition, Engine::Vector3& worldPosition) const {
    worldPosition = Engine::Vector3(0);
    if (!OnSheet(screenPosition)) return false;
    // OnSheet returned true, so RectOf cannot be null here.
    return Engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(
        *RectOf(image.get()), screenPosition, Engine::Camera::main(), worldPosition);
}

bool PaperView::TryGetLocalPosition(Engine::Vector2 screenPosition, Engine::Vector2& localPosition) const {
    localPosition = Engine::Vector2(0);
    if (!OnSheet(screenPosition)) return false;
    // Converted into a temporary so that a failure leaves the output at (0, 0).
    Engine::Vector2 local;
    if (!Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *RectOf(image.get()), screenPosition, Engine::Camera::main(), local))
        return false;
    localPosition = local;
    return true;
}

Engine::Rect PaperView::SheetRect() const {
    const Engine::RectTransform* rect = RectOf(image.get());
    return rect ? Engine::RectTransformUtility::GetRect(*rect) : Engine::Rect{};
}

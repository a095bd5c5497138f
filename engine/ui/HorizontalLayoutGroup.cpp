/*
 * Sums the widths of the children that take part, then walks them again to set each one's
 * horizontal position.
 */
#include "engine/ui/HorizontalLayoutGroup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine::UI {

void HorizontalLayoutGroup::Arrange() {
    // Two walks over the children (widths, then places) rather than a list of them: this runs
    // every frame.
    Transform* self = transform();
    // Both walks must pick the same children, or the summed width would not fit the row placed.
    auto rowItem = [&](std::size_t i) -> RectTransform* {
        Transform* child = self->GetChild(i);
        if (!child->gameObject()->activeSelf() || child->gameObject()->IsDestroyRequested()) return nullptr;
        return dynamic_cast<RectTransform*>(child);
    };
    float width = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < self->childCount(); ++i)
        if (RectTransform* rect = rowItem(i)) width += rect->sizeDelta.x, ++count;
    if (count > 0) width += spacing * static_cast<float>(count - 1);
    float left = -width / 2;
    for (std::size_t i = 0; i < self->childCount(); ++i) {
        RectTransform* rect = rowItem(i);
        if (!rect) continue;
        // Widths 20 and 30 with spacing 10 make a row of 60 starting at -30. With pivots at 0.5
        // the children land at -20 and 15.
        rect->anchoredPosition.x = left + rect->sizeDelta.x * rect->pivot.x;
        left += rect->sizeDelta.x + spacing;
    }
}

}  // namespace Engine::UI

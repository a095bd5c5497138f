#include "engine/ui/HorizontalLayoutGroup.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/reflect/TypeRegistry.h"

namespace Engine::UI {

void HorizontalLayoutGroup::Arrange() {
    std::vector<RectTransform*> row;
    Transform* self = transform();
    for (std::size_t i = 0; i < self->childCount(); ++i) {
        Transform* child = self->GetChild(i);
        if (!child->gameObject()->activeSelf() || child->gameObject()->IsDestroyRequested()) continue;
        if (auto* rect = dynamic_cast<RectTransform*>(child)) row.push_back(rect);
    }
    float width = 0;
    for (RectTransform* rect : row) width += rect->sizeDelta.x;
    if (!row.empty()) width += spacing * static_cast<float>(row.size() - 1);
    float left = -width / 2;
    for (RectTransform* rect : row) {
        rect->anchoredPosition.x = left + rect->sizeDelta.x * rect->pivot.x;
        left += rect->sizeDelta.x + spacing;
    }
}

}  // namespace Engine::UI

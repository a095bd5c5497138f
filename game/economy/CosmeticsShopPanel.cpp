/*
 * Builds the shop grid in one pass on waking; items added to the category afterwards get no entry.
 */
#include "game/economy/CosmeticsShopPanel.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "game/economy/CosmeticsItemView.h"

void CosmeticsShopPanel::Describe(Engine::Fields<CosmeticsShopPanel>& f) {
    f("category", &CosmeticsShopPanel::category)("entryTemplate", &CosmeticsShopPanel::entryTemplate)(
        "columns", &CosmeticsShopPanel::columns)("cellSize", &CosmeticsShopPanel::cellSize)(
        "spacing", &CosmeticsShopPanel::spacing);
}

void CosmeticsShopPanel::Awake() {
    if (!category || !entryTemplate) return;
    // At least one column, since perRow is a divisor below.
    const int perRow = std::max(1, columns);
    int index = 0;
    for (const auto& item : category->Items()) {
        Engine::GameObject* entry = Engine::Instantiate(*entryTemplate, gameObject());
        entry->SetName(item->Name());
        if (auto* view = entry->GetComponent<CosmeticsItemView>()) view->item = item;
        if (auto* rect = dynamic_cast<Engine::RectTransform*>(entry->transform())) {
            const int column = index % perRow, row = index / perRow;
            rect->anchorMin = rect->anchorMax = rect->pivot = {0, 1};
            // Y grows upwards, so lower rows get negative offsets. With 3 columns and the default
            // sizes, index 4 is column 1, row 1, placed at (202, -202).
            rect->anchoredPosition = {column * (cellSize.x + spacing.x), -row * (cellSize.y + spacing.y)};
            rect->sizeDelta = cellSize;
        }
        // Must stay after the item is assigned, because activation wakes the copy.
        entry->SetActive(true);
        ++index;
    }
}

/*
 * Converts the screen's safe rectangle from pixels to fractions of the screen and makes them the
 * anchors of its own rectangle, all in Awake.
 */
#include "game/shell/SafeArea.h"

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/reflect/TypeRegistry.h"

void SafeArea::Awake() {
    auto* rect = dynamic_cast<Engine::RectTransform*>(gameObject()->transform());
    if (!rect) throw Engine::MissingObjectError(ToString() + " needs a rect transform on its object");
    rectTransform = rect;
    safeArea = Engine::Screen::safeArea();
    // Screen sizes are never 0 (the screen keeps at least 1 x 1 pixel).
    auto width = static_cast<float>(Engine::Screen::width());
    auto height = static_cast<float>(Engine::Screen::height());
    minAnchor = {safeArea.x / width, safeArea.y / height};
    // The far corner is origin plus extent: on a screen 2000 pixels high, y 100 and height 1800
    // give vertical anchors 0.05 and 0.95.
    maxAnchor = {(safeArea.x + safeArea.width) / width, (safeArea.y + safeArea.height) / height};
    rect->anchorMin = minAnchor;
    rect->anchorMax = maxAnchor;
}

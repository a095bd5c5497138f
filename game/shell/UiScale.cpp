/*
 * Hands the authored minimum scale to the static canvas setting at creation.
 */
#include "game/shell/UiScale.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Canvas.h"

void UiScale::Describe(Engine::Fields<UiScale>& f) {
    f("minScaleFactor", &UiScale::minScaleFactor);
}

void UiScale::Awake() {
    Engine::Canvas::SetScaleFloor(minScaleFactor);
}

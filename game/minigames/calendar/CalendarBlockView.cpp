#include "game/minigames/calendar/CalendarBlockView.h"

#include <string>

void CalendarBlockView::Describe(Engine::Fields<CalendarBlockView>& f) {
    f("opaqueMaterial", &CalendarBlockView::opaqueMaterial)("transparentMaterial",
                                                            &CalendarBlockView::transparentMaterial);
}

void CalendarBlockView::Awake() {
    Renderer();
}

Engine::Renderer* CalendarBlockView::Renderer() {
    if (!renderer) renderer = GetComponent<Engine::Renderer>();
    return renderer.get();
}

void CalendarBlockView::SetColor(const Engine::Color& color) {
    if (Engine::Renderer* r = Renderer()) r->material()->SetColor(std::string(colorName), color);
}

Engine::Color CalendarBlockView::GetColor() const {
    auto* r = GetComponent<Engine::Renderer>();
    return r && r->activeMaterial() ? r->activeMaterial()->GetColor(std::string(colorName)) : Engine::Color{};
}

void CalendarBlockView::SetTransparent(bool transparent) {
    Engine::Renderer* r = Renderer();
    if (!r) return;
    const Engine::Color color = r->material()->GetColor(std::string(colorName));
    r->SetMaterial(transparent ? transparentMaterial : opaqueMaterial);
    r->material()->SetColor(std::string(colorName), color);
    transparent_ = transparent;
}

void CalendarBlockView::SetVisible(bool visible) {
    if (Engine::Renderer* r = Renderer()) r->SetEnabled(visible);
}

bool CalendarBlockView::IsVisible() const {
    auto* r = GetComponent<Engine::Renderer>();
    return r && r->enabled();
}

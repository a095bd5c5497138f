#include "game/minigames/calendar/CalendarSlotView.h"

#include <string>

void CalendarSlotView::Awake() {
    Renderer();
}

Engine::Renderer* CalendarSlotView::Renderer() {
    // Looked up on first use too: a cell is coloured right after it is cloned, whether or not it
    // has woken by then.
    if (!renderer) renderer = GetComponent<Engine::Renderer>();
    return renderer.get();
}

void CalendarSlotView::Init(std::int32_t iDay, std::int32_t iSlot) {
    iDay_ = iDay;
    iSlot_ = iSlot;
}

void CalendarSlotView::SetColor(const Engine::Color& color) {
    if (Engine::Renderer* r = Renderer()) r->material()->SetColor(std::string(colorName), color);
}

Engine::Color CalendarSlotView::GetColor() const {
    auto* r = GetComponent<Engine::Renderer>();
    return r && r->activeMaterial() ? r->activeMaterial()->GetColor(std::string(colorName)) : Engine::Color{};
}

void CalendarSlotView::SetVisible(bool visible) {
    if (Engine::Renderer* r = Renderer()) r->SetEnabled(visible);
}

bool CalendarSlotView::IsVisible() const {
    auto* r = GetComponent<Engine::Renderer>();
    return r && r->enabled();
}

/*
 * Draws the preview block with one of two private material copies and keeps its colour across
 * swaps. The colour has no field of its own: it lives in the worn material under colorName, so
 * SetTransparent reads it from the old material and writes it to the new one. SetColor and
 * SetTransparent go through Drawn, which picks the material to write to.
 */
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

Engine::Material& CalendarBlockView::Drawn(Engine::Renderer& r) {
    const std::shared_ptr<Engine::Material> shared = r.sharedMaterial();
    // The block's copies belong to it alone, so they can be written directly; calling material()
    // here would have the renderer make one more instance.
    if (!r.HasMaterialInstance() && shared && (shared == opaqueCopy_ || shared == transparentCopy_))
        return *shared;
    return *r.material();
}

void CalendarBlockView::SetColor(const Engine::Color& color) {
    if (Engine::Renderer* r = Renderer()) Drawn(*r).SetColor(std::string(colorName), color);
}

Engine::Color CalendarBlockView::GetColor() const {
    auto* r = GetComponent<Engine::Renderer>();
    return r && r->activeMaterial() ? r->activeMaterial()->GetColor(std::string(colorName)) : Engine::Color{};
}

void CalendarBlockView::SetTransparent(bool transparent) {
    Engine::Renderer* r = Renderer();
    if (!r) return;
    // Must be read before the swap, because Drawn looks at whatever is worn at that moment.
    const Engine::Color color = Drawn(*r).GetColor(std::string(colorName));
    std::shared_ptr<Engine::Material>& copy = transparent ? transparentCopy_ : opaqueCopy_;
    if (!copy) {
        const std::shared_ptr<Engine::Material>& authored =
            transparent ? transparentMaterial : opaqueMaterial;
        copy = authored ? authored->Clone() : std::make_shared<Engine::Material>("Lit");
    }
    // Skipped when the copy is already worn, as on repeated drag steps. A renderer with its own
    // instance is switched too, since it draws with that instance and not with the copy.
    if (r->sharedMaterial() != copy || r->HasMaterialInstance()) r->SetMaterial(copy);
    copy->SetColor(std::string(colorName), color);
    transparent_ = transparent;
}

void CalendarBlockView::SetVisible(bool visible) {
    if (Engine::Renderer* r = Renderer()) r->SetEnabled(visible);
}

bool CalendarBlockView::IsVisible() const {
    auto* r = GetComponent<Engine::Renderer>();
    return r && r->enabled();
}

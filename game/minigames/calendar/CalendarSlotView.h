// CalendarSlotView: one cell of the calendar grid, knowing its day and slot. Its renderer draws the
// cell (blocked, or covered by a placed appointment) and its collider is what a drag over the
// calendar hits (CalendarInputView).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/View.h"

class CalendarSlotView : public View<> {
  public:
    static constexpr std::string_view colorName = "_Color0";

    static void Describe(Engine::Fields<CalendarSlotView>&) {}

    std::int32_t IDay() const { return iDay_; }
    std::int32_t ISlot() const { return iSlot_; }

    void Init(std::int32_t iDay, std::int32_t iSlot);
    // Sets the colour on this cell's own material instance, not the one shared by every cell.
    void SetColor(const Engine::Color& color);
    Engine::Color GetColor() const;
    void SetVisible(bool visible);
    bool IsVisible() const;

    void Awake() override;

  private:
    Engine::Renderer* Renderer();

    std::int32_t iDay_ = 0;
    std::int32_t iSlot_ = 0;
    Engine::Ref<Engine::Renderer> renderer;
};

// CalendarGameView: shows the calendar puzzle. At generation it clones one cell per day and slot
// (days to the right of its origin, slots downwards, `slotDimensions` apart), scales the grid
// backdrop behind them and makes the preview block of the next appointment, which rests at
// `previewParent`. Cells show blocked cells and placed appointments (free cells are hidden, so the
// backdrop shows through); the preview hangs down from its anchor, one cell per slot, coloured by
// the appointment's length. During a drag the block turns transparent and snaps to the cell under
// the pointer, in `invalidColor` where the appointment may not start; off the calendar it follows
// the pointer on the calendar's plane. After every drag it returns to rest, resized and
// recoloured for the next appointment. One progress dot per appointment fills as each is placed.
//
// `colors` is indexed by appointment length and needs maxAppointmentLength + 1 entries; a shorter
// list is a content error raised when the level loads. The place sound plays at every placement.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/reflect/Fields.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/View.h"
#include "game/minigames/calendar/CalendarBlockView.h"
#include "game/minigames/calendar/CalendarGame.h"
#include "game/minigames/calendar/CalendarSlotView.h"
#include "game/progression/screens/ProgressView.h"

class CalendarGameView : public View<CalendarGame> {
  public:
    // Carries the preview block; its world position at set-up is the block's resting place.
    Engine::Ref<Engine::Transform> previewParent;
    Engine::Ref<ProgressView> progressView;
    // Draws the backdrop; its material takes the integer properties "_Width" and "_Height".
    Engine::Ref<Engine::Renderer> gridRenderer;
    Engine::Ref<Engine::Transform> gridTransform;
    Engine::Ref<CalendarSlotView> slotTemplate;
    Engine::Ref<CalendarBlockView> blockTemplate;
    // Width (x) and height (y) of a cell in this view's local units; depth (z) of cells and block.
    Engine::Vector3 slotDimensions{1, 1, 1};
    // Colour by appointment length (entry n for length n); entry 0 is unused.
    std::vector<Engine::Color> colors;
    Engine::Color blockedColor;
    Engine::Color invalidColor;
    // Plays when an appointment is placed; none is silent.
    Engine::Ref<Engine::AudioSource> placeSound;

    static void Describe(Engine::Fields<CalendarGameView>& f);

    void Sync(CalendarGame* game) override;

    // The cell made for a day and slot; null outside the grid or before generation.
    CalendarSlotView* SlotView(std::int32_t iDay, std::int32_t iSlot) const;
    CalendarBlockView* PreviewBlock() const { return previewBlock.get(); }
    Engine::Vector3 InitialPreviewPosition() const { return initialPreviewPosition; }

    void Awake() override;

  private:
    void CheckColors() const;
    void Init();
    void InitSlotViews();
    void InitPreview();
    void InitGrid();
    void SetPreviewSlotPos(std::int32_t iDay, std::int32_t iSlot);
    void SetPreviewScreenPos(Engine::Vector2 screenPosition);
    void SetPreviewWorldPos(Engine::Vector3 world);
    void TryPlaceBlock(std::int32_t iDay, std::int32_t iSlot);
    void UpdatePreview(bool valid = true);
    void ResetPreviewBlock();
    const Engine::Color& ColorOf(std::int32_t length) const;

    std::vector<std::vector<Engine::Ref<CalendarSlotView>>> blockViews;
    Engine::Ref<CalendarBlockView> previewBlock;
    Engine::Vector3 initialPreviewPosition{0, 0, 0};
    bool inputWired_ = false;
};

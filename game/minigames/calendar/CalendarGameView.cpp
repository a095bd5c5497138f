/*
 * Builds the calendar's visuals when the game reports a finished generation, then moves and
 * recolours one preview block as drag notifications arrive. Awake subscribes to the game; the
 * first Init also subscribes to CalendarInputView and stores the resting position. A drop goes to
 * the game through TryPlaceBlock, and the game's OnPlaced brings the result back as a progress
 * dot, a sound and a reset preview. The block is a child of previewParent: drags move the parent
 * in world space, while UpdatePreview sets the block's size and offset relative to it.
 */
#include "game/minigames/calendar/CalendarGameView.h"

#include <algorithm>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/Plane.h"
#include "engine/render/Camera.h"
#include "game/core/AuthoringError.h"
#include "game/minigames/calendar/CalendarInputView.h"

void CalendarGameView::Describe(Engine::Fields<CalendarGameView>& f) {
    f("previewParent", &CalendarGameView::previewParent)("progressView", &CalendarGameView::progressView)(
        "gridRenderer", &CalendarGameView::gridRenderer)("gridTransform", &CalendarGameView::gridTransform)(
        "slotTemplate", &CalendarGameView::slotTemplate)("blockTemplate", &CalendarGameView::blockTemplate)(
        "slotDimensions", &CalendarGameView::slotDimensions)("colors", &CalendarGameView::colors)(
        "blockedColor", &CalendarGameView::blockedColor)("invalidColor", &CalendarGameView::invalidColor)(
        "placeSound", &CalendarGameView::placeSound);
}

void CalendarGameView::Awake() {
    // Has to come first, since CheckColors and the subscriptions below dereference target.
    AutoBind();
    CheckColors();
    target->OnInititalized.Add(this, [this] { Init(); });
    target->OnPlaced.Add(this, [this] {
        if (progressView) progressView->SetNumFinished(progressView->NumFinished() + 1);
    });
    target->OnPlaced.Add(this, [this] { ResetPreviewBlock(); });
    target->OnPlaced.Add(this, [this] {
        if (placeSound) placeSound->Play();
    });
}

void CalendarGameView::CheckColors() const {
    // A maximum of 5 needs 6 entries, because the list is indexed by length and entry 0 counts
    // too. A negative maximum is taken as 0 so that the cast cannot wrap to a huge number.
    const std::size_t needed = static_cast<std::size_t>(std::max(target->maxAppointmentLength, 0)) + 1;
    if (colors.size() >= needed) return;
    Engine::Scene* scene = gameObject()->scene();
    throw Engine::ContentError(
        scene ? scene->path() : std::string(), gameObject()->Path(), "CalendarGameView.colors",
        "expected a colour per appointment length, " + std::to_string(needed) +
            " entries (maxAppointmentLength " + std::to_string(target->maxAppointmentLength) +
            " of CalendarGame, and entry 0), found " + std::to_string(colors.size()));
}

// Entry 0 is looked up for free cells and for an empty queue, but both are hidden, so its colour
// does not show. The clamp keeps any other length inside the list, which must not be empty.
const Engine::Color& CalendarGameView::ColorOf(std::int32_t length) const {
    // The list was checked against the longest appointment when the level loaded.
    return colors[static_cast<std::size_t>(
        std::clamp<std::int32_t>(length, 0, std::int32_t(colors.size()) - 1))];
}

CalendarSlotView* CalendarGameView::SlotView(std::int32_t iDay, std::int32_t iSlot) const {
    if (iDay < 0 || iSlot < 0 || static_cast<std::size_t>(iDay) >= blockViews.size()) return nullptr;
    const auto& day = blockViews[static_cast<std::size_t>(iDay)];
    if (static_cast<std::size_t>(iSlot) >= day.size()) return nullptr;
    return day[static_cast<std::size_t>(iSlot)].get();
}

void CalendarGameView::Init() {
    InitSlotViews();
    InitPreview();
    InitGrid();
    if (progressView) progressView->SetNumDots(target->NumAppointments());
}

void CalendarGameView::InitSlotViews() {
    // A fresh generation replaces the cells of an earlier one.
    for (auto& day : blockViews)
        for (auto& cell : day)
            if (cell) Engine::Destroy(cell->gameObject());
    blockViews.clear();
    if (!slotTemplate) throw Engine::MissingObjectError(ToString() + " has no slotTemplate to clone");
    const CalendarGame& game = *target;
    blockViews.resize(static_cast<std::size_t>(game.NumDays()));
    for (std::int32_t d = 0; d < game.NumDays(); ++d) {
        auto& day = blockViews[static_cast<std::size_t>(d)];
        for (std::int32_t s = 0; s < game.NumSlots(); ++s) {
            CalendarSlotView* cell = Engine::Instantiate(*slotTemplate, gameObject());
            cell->gameObject()->SetName("Cell_" + std::to_string(d) + "_" + std::to_string(s));
            cell->transform()->localScale = slotDimensions;
            // Positions are cell centres, hence the half: with cells of 1 by 1, day 2 and slot 1
            // lie at (2.5, -1.5). Y is negative because slots run downwards.
            cell->transform()->localPosition = {slotDimensions.x * (static_cast<float>(d) + 0.5f),
                                                -slotDimensions.y * (static_cast<float>(s) + 0.5f), 0};
            // Tells the cell its place in the grid; CalendarInputView later asks the cell under
            // the pointer for its day and slot.
            cell->Init(d, s);
            day.emplace_back(cell);
        }
    }
}

void CalendarGameView::InitPreview() {
    // Done once, although Init runs again at each generation: a second subscription would make
    // every drag step and drop act twice.
    if (!inputWired_) {
        auto* input = Engine::FindFirstObjectByType<CalendarInputView>();
        if (!input)
            throw Engine::MissingObjectError(ToString() + " did not find a CalendarInputView in scene");
        input->OnSlotHover.Add(this, [this](std::int32_t d, std::int32_t s) { SetPreviewSlotPos(d, s); });
        input->OnDrag.Add(this, [this](Engine::Vector2 p) { SetPreviewScreenPos(p); });
        input->OnSlotReleased.Add(this, [this](std::int32_t d, std::int32_t s) { TryPlaceBlock(d, s); });
        input->OnEndDrag.Add(this, [this] { ResetPreviewBlock(); });
        input->OnEndHover.Add(this, [this] { UpdatePreview(); });
        inputWired_ = true;
        // The resting place is where the anchor was authored, not wherever a drag left it.
        if (previewParent) initialPreviewPosition = previewParent->position();
    }
    if (!previewBlock) {
        if (!blockTemplate) throw Engine::MissingObjectError(ToString() + " has no blockTemplate to clone");
        if (!previewParent)
            throw Engine::MissingObjectError(ToString() + " has no previewParent to carry the block");
        previewBlock = Engine::Instantiate(*blockTemplate, previewParent->gameObject());
    }
    // A new generation may arrive while the block is still transparent from a drag, so the resting
    // look is set each time.
    previewBlock->SetTransparent(false);
    UpdatePreview();
}

// Stretches the backdrop over the whole grid and centres it there: 5 days by 8 slots of size 1
// give a scale of (5, 8, 1) and a position of (2.5, -4, 0).
void CalendarGameView::InitGrid() {
    const auto width = slotDimensions.x * static_cast<float>(target->NumDays());
    const auto height = slotDimensions.y * static_cast<float>(target->NumSlots());
    if (gridTransform) {
        gridTransform->localScale = {width, height, 1};
        gridTransform->localPosition = {width / 2, -height / 2, 0};
    }
    if (gridRenderer) {
        gridRenderer->material()->SetInt("_Width", target->NumDays());
        gridRenderer->material()->SetInt("_Height", target->NumSlots());
    }
}

void CalendarGameView::Sync(CalendarGame* game) {
    if (!game || !game->IsInitialized()) return;
    for (std::int32_t d = 0; d < game->NumDays(); ++d)
        for (std::int32_t s = 0; s < game->NumSlots(); ++s) {
            CalendarSlotView* cell = SlotView(d, s);
            if (!cell) continue;
            const std::int32_t code = game->GetSlot(d, s);
            // Blocked cells are picked out before ColorOf, whose clamp would turn -1 into entry 0.
            // A positive code is the length of the appointment covering the cell, so it serves
            // directly as the colour index.
            cell->SetColor(code < 0 ? blockedColor : ColorOf(code));
            cell->SetVisible(code != CalendarGame::freeCell);
        }
}

// Fits the block to the next appointment without moving its anchor. With none left the length is 0
// and the block is hidden.
void CalendarGameView::UpdatePreview(bool valid) {
    CalendarBlockView* block = previewBlock.get();
    if (!block || !target) return;
    const std::int32_t n = target->GetNextAppointment();
    block->SetVisible(n != 0);
    block->SetColor(valid ? ColorOf(n) : invalidColor);
    block->transform()->localScale = {slotDimensions.x, slotDimensions.y * static_cast<float>(n),
                                      slotDimensions.z};
    // Shifts the centre so that the first slot stays on the anchor. For a length of 3 and a cell
    // height of 1 the centre is at -1 and the block reaches from 0.5 down to -2.5, so the anchor
    // marks the middle of the first slot.
    block->transform()->localPosition = {0, slotDimensions.y * 0.5f * (1.0f - static_cast<float>(n)), 0};
}

void CalendarGameView::SetPreviewSlotPos(std::int32_t iDay, std::int32_t iSlot) {
    CalendarSlotView* cell = SlotView(iDay, iSlot);
    if (!cell || !previewBlock) return;
    const Engine::Vector3 world = cell->transform()->position();
    // The colour is set before the material changes; SetTransparent carries it over to the
    // transparent copy.
    UpdatePreview(target && target->CanPlace(iDay, iSlot));
    previewBlock->SetTransparent(true);
    SetPreviewWorldPos(world);
}

void CalendarGameView::SetPreviewScreenPos(Engine::Vector2 screenPosition) {
    Engine::Camera* camera = Engine::Camera::main();
    if (!camera || !previewBlock) return;
    // The plane passes through this view's position and faces along world z, whatever the view's
    // rotation.
    const Engine::Plane plane(Engine::Vector3{0, 0, 1}, transform()->position());
    float enter = 0;
    const Engine::Ray ray = camera->ScreenPointToRay(screenPosition);
    // A ray that does not meet the plane leaves the block where it was.
    if (!plane.Raycast(ray, enter)) return;
    previewBlock->SetTransparent(true);
    SetPreviewWorldPos(ray.GetPoint(enter));
}

void CalendarGameView::SetPreviewWorldPos(Engine::Vector3 world) {
    if (!previewParent) return;
    const Engine::Vector3 current = previewParent->position();
    // Only x and y follow; the anchor keeps its own depth during drags and when it returns to
    // rest.
    previewParent->SetPosition({world.x, world.y, current.z});
}

// A successful placement resets the preview through OnPlaced. A refused one raises nothing, and
// the block goes back when OnEndDrag arrives.
void CalendarGameView::TryPlaceBlock(std::int32_t iDay, std::int32_t iSlot) {
    if (target) target->TryPlace(iDay, iSlot);
}

// Runs twice for a successful drop, from OnPlaced and again from OnEndDrag. The second run only
// sets the same values again, so the order of the two does not matter.
void CalendarGameView::ResetPreviewBlock() {
    UpdatePreview();
    if (previewBlock) previewBlock->SetTransparent(false);
    SetPreviewWorldPos(initialPreviewPosition);
}

/*
 * Keeps one flag for the strip's side and makes the image's vertical scale follow it. Init sets
 * flag and scale together, while SetSegment changes the flag and leaves the scale to FlipTask. The
 * level-end messages arrive through subscriptions_, which OnDestroy releases because the handlers
 * capture this object.
 */
#include "game/minigames/stonks/StonksPuzzleSegmentView.h"

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/routines/RoutineMemory.h"
#include "game/core/AuthoringError.h"
#include "game/progression/LevelMessages.h"
#include "libs/Orv.CustomYields/Lerp.h"

void StonksPuzzleSegmentView::Describe(Engine::Fields<StonksPuzzleSegmentView>& f) {
    f("image", &StonksPuzzleSegmentView::image)("button", &StonksPuzzleSegmentView::button)(
        "flipDuration", &StonksPuzzleSegmentView::flipDuration)("turnSound",
                                                                &StonksPuzzleSegmentView::turnSound);
}

void StonksPuzzleSegmentView::Awake() {
    // A turn of no duration would be refused by the interpolation at the first tap, mid-level.
    if (!(flipDuration > 0))
        ThrowAuthoringError(*this, "StonksPuzzleSegmentView.flipDuration", "must be greater than 0 seconds");
    if (!image)
        ThrowAuthoringError(*this, "StonksPuzzleSegmentView.image", "must reference the strip's Image");
    if (button) button->onClick.AddListener(this, [this] { OnClicked.Invoke(); });
    subscriptions_.Subscribe<LevelFailed>([this](LevelFailed&) { RemoveButton(); });
    subscriptions_.Subscribe<LevelComplete>([this](LevelComplete&) { RemoveButton(); });
}

void StonksPuzzleSegmentView::OnDestroy() {
    subscriptions_.UnsubscribeAll();
}

void StonksPuzzleSegmentView::RemoveButton() {
    // Passes the Button component and not its game object, so the strip's picture stays in place.
    if (button) Engine::Destroy(button.get());
}

void StonksPuzzleSegmentView::Init(std::shared_ptr<Engine::Sprite> sprite, bool isFlipped) {
    if (image) image->sprite = std::move(sprite);
    flipped = isFlipped;
    SetYScale(flipped ? -1.0f : 1.0f);
}

void StonksPuzzleSegmentView::SetSegment(bool isFlipped) {
    // The game view's Sync hands over the state of each strip, changed or not. Without this test
    // the unchanged strips would also start a turn and play the sound.
    if (isFlipped == flipped) return;
    // Must be set before the task runs, since FlipTask reads its goal from the flag.
    flipped = isFlipped;
    flipTask.Run();
    if (turnSound) turnSound->Play();
}

void StonksPuzzleSegmentView::SetYScale(float y) {
    if (!image) return;
    Engine::Transform* t = image->transform();
    t->localScale = {t->localScale.x, y, t->localScale.z};
}

Engine::Routine StonksPuzzleSegmentView::FlipTask() {
    // Starts from the scale shown now, so an interrupted turn does not jump. A turn towards -1
    // that is stopped at 0.2 goes back from 0.2 to 1, and still takes the full flipDuration.
    const float from = image ? image->transform()->localScale.y : 1.0f;
    const float to = flipped ? -1.0f : 1.0f;
    co_yield Engine::MakeRoutineShared<Orv::CustomYields::Lerp>(flipDuration, from, to,
                                                                [this](float y) { SetYScale(y); });
}

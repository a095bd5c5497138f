/*
 * Connects pointer clicks on the scene's InputView to the model's Release, and fails at Awake if
 * the scene has no InputView. Repeated clicks need no guard here, since Release ignores those
 * after the first.
 */
#include "game/minigames/slingshot/SlingshotInputView.h"

#include "engine/core/Build.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "game/core/InputView.h"
#include "game/minigames/slingshot/SlingshotGameDebugView.h"

void SlingshotInputView::Awake() {
    AutoBind();
    auto* input = Engine::FindFirstObjectByType<InputView>();
    if (!input) throw Engine::MissingObjectError(ToString() + " did not find a InputView in scene");
    input->OnPointerClick.Add(this, [this](Engine::PointerEventData& e) { HandleClick(e); });
    // An object that already carries the debug view keeps that one, so the bar is not logged
    // twice.
    if (Engine::Build::IsDevelopment() && !gameObject()->GetComponent<SlingshotGameDebugView>())
        gameObject()->AddComponent<SlingshotGameDebugView>();
}

void SlingshotInputView::HandleClick(Engine::PointerEventData&) {
    if (SlingshotGame* game = target.get()) game->Release();
}

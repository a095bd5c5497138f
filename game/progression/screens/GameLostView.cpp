/*
 * Opens the lost screen on LevelFailed and turns its continue button into one reload of the level
 * system, run through the screen transition.
 */
#include "game/progression/screens/GameLostView.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/LevelSystem.h"
#include "game/progression/screens/ScreenTransition.h"
#include "game/progression/screens/Unescape.h"

void GameLostView::Describe(Engine::Fields<GameLostView>& f) {
    f("buttonContinue", &GameLostView::buttonContinue)("text", &GameLostView::text);
}

void GameLostView::Awake() {
    if (buttonContinue) buttonContinue->onClick.AddListener(this, [this] { OnContinueClick(); });
    subscriptions_.Subscribe<LevelFailed>([this](LevelFailed&) { Show(); });
    Hide();
}

void GameLostView::OnDestroy() {
    subscriptions_.UnsubscribeAll();
}

void GameLostView::SetText(const std::string& value) {
    // Unescaped before the label is touched, so a FormatError leaves the old text in place.
    std::string unescaped = Unescape(value);
    if (text) text->SetText(std::move(unescaped));
}

void GameLostView::OnContinueClick() {
    // One restart per screen: a second press during the fade does nothing.
    if (continuing_) return;
    // Never cleared here, so this view accepts one press in its whole lifetime.
    continuing_ = true;
    ScreenTransition::Run([] { LevelSystem::Instance().Reload(); });
}

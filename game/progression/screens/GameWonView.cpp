#include "game/progression/screens/GameWonView.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/progression/LevelMessages.h"
#include "game/progression/LevelSystem.h"
#include "game/progression/screens/ScreenTransition.h"
#include "game/progression/screens/Unescape.h"

void GameWonView::Describe(Engine::Fields<GameWonView>& f) {
    f("buttonContinue", &GameWonView::buttonContinue)("text", &GameWonView::text);
}

void GameWonView::Awake() {
    if (buttonContinue) buttonContinue->onClick.AddListener(this, [this] { OnContinueClick(); });
    subscriptions_.Subscribe<LevelComplete>([this](LevelComplete&) { Show(); });
}

void GameWonView::Start() {
    // A level won before this first frame has shown the screen already; it must stay.
    if (!Open()) Hide();
}

void GameWonView::OnDestroy() {
    subscriptions_.UnsubscribeAll();
}

void GameWonView::SetText(const std::string& value) {
    std::string unescaped = Unescape(value);
    if (text) text->SetText(std::move(unescaped));
}

void GameWonView::OnContinueClick() {
    // One restart per screen: a second press during the fade does nothing.
    if (continuing_) return;
    continuing_ = true;
    ScreenTransition::Run([] { LevelSystem::Instance().Reload(); });
}

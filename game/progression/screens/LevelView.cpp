#include "game/progression/screens/LevelView.h"

#include "engine/reflect/TypeRegistry.h"
#include "game/progression/LevelMessages.h"

void LevelView::Describe(Engine::Fields<LevelView>& f) {
    f("text", &LevelView::text)("prefix", &LevelView::prefix);
}

void LevelView::Awake() {
    subscriptions_.Subscribe<LevelLoaded>([this](LevelLoaded& m) { SetLevel(m.stage); });
    subscriptions_.Subscribe<LevelLoaded>([this](LevelLoaded&) { Show(); });
    Hide();
}

void LevelView::OnDestroy() {
    subscriptions_.UnsubscribeAll();
}

void LevelView::SetLevel(std::int32_t level) {
    // Widened, so that the last stage there is still shows one more than itself.
    if (text) text->SetText(prefix + std::to_string(static_cast<std::int64_t>(level) + 1));
}

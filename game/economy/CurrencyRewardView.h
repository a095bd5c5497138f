// CurrencyRewardView: the reward of the last won level, "+35" beside the currency's icon, as on
// the won screen. It binds to the one CurrencyRewardSystem at creation (a MissingObjectError when
// there is none) and shows +0 until the first win.
#pragma once

#include <memory>

#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/View.h"
#include "game/economy/Currency.h"
#include "game/economy/CurrencyRewardSystem.h"

class CurrencyRewardView : public View<CurrencyRewardSystem> {
  public:
    // Supplies the icon only; the amount is the reward system's.
    std::shared_ptr<Currency> currency;
    Engine::Ref<Engine::UI::Text> text;
    Engine::Ref<Engine::UI::Image> icon;

    static void Describe(Engine::Fields<CurrencyRewardView>& f);

    void Awake() override;
    void Sync(CurrencyRewardSystem* system) override;
};

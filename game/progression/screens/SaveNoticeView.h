// SaveNoticeView: a small notice over every screen while the save file cannot be written ("Progress
// could not be saved: disk full"). It shows on SaveFailed for `showSeconds` of unscaled time and
// catches no input, so the game goes on under it; the save system keeps retrying meanwhile.
#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/ui/Text.h"
#include "game/core/BusSubscriber.h"
#include "game/core/View.h"

class SaveNoticeView : public View<> {
  public:
    Engine::Ref<Engine::UI::Text> text;
    // Put before the reason, e.g. "Progress could not be saved: ".
    std::string prefix;
    float showSeconds = 4;

    static void Describe(Engine::Fields<SaveNoticeView>& f);

    // Shows the notice for `reason` and starts its time again.
    void ShowReason(const std::string& reason);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    BusSubscriptions subscriptions_;
    float left_ = 0;
};

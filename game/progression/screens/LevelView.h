// LevelView: the level number shown at the top of a level, written as `prefix` and the one-based
// count of the level in the whole run (stage 0 shows 1). Hidden until LevelLoaded, which carries
// the stage; the view never binds to the level system.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Ref.h"
#include "engine/reflect/Fields.h"
#include "engine/ui/Text.h"
#include "game/core/BusSubscriber.h"
#include "game/core/View.h"
#include "game/progression/LevelSystem.h"

class LevelView : public View<LevelSystem> {
  public:
    // Where the number is written.
    Engine::Ref<Engine::UI::Text> text;
    // Put before the number, e.g. "Level ".
    std::string prefix;

    static void Describe(Engine::Fields<LevelView>& f);

    // Writes the number for the zero-based `level` (a stage).
    void SetLevel(std::int32_t level);

    void Awake() override;
    void OnDestroy() override;

  private:
    BusSubscriptions subscriptions_;
};

// LevelTexts: the authored texts around a level: a random hint at LevelLoaded, a random win text
// on the won screen at LevelComplete and a random lose text on the lost screen at LevelFailed. The
// picks come from a generator seeded from the clock, not the level's seeded one, so the texts vary
// between plays of the same stage.
//
// The screens are looked up among active objects when the message arrives, so the won and lost
// screens must have shown themselves first: they subscribe in their creation hooks, and have to
// come before this component in the scene. An empty list, or an empty pick, leaves the label as
// authored.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/reflect/Fields.h"
#include "game/core/BusSubscriber.h"

class LevelTexts : public BusSubscriber {
  public:
    std::vector<std::string> onboardingTexts;
    std::vector<std::string> winTexts;
    std::vector<std::string> loseTexts;

    static void Describe(Engine::Fields<LevelTexts>& f);

    void SetOnboardingText();
    void SetWinText();
    void SetLoseText();
    // A uniformly drawn entry; none for an empty list.
    static std::optional<std::string> GetRandomText(const std::vector<std::string>& texts);

    void Awake() override;
};

// StonksPuzzleGame: the model of the stock-chart level. A chart picture is cut into vertical
// strips, some of which start upside down ("flipped"); a tap turns one strip over. The level is
// won when no strip is upside down any more and lost when every strip is upside down at once.
// There is no time limit.
//
// The start is drawn from the level's variation: the first half (rounded down) of the strips
// start flipped, then the strips are ordered by one random key each (Next() of a Random seeded
// with the variation, drawn in strip order, stable on equal keys). So a stage always gets the
// same arrangement, and with two or more strips the start is neither won nor lost.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/reflect/Fields.h"
#include "game/core/BusSubscriber.h"
#include "game/core/IViewable.h"
#include "libs/Orv.Random/Random.h"

class StonksPuzzleGame : public BusSubscriber, public IViewable {
  public:
    // Number of strips; at least 2 in authored content, since one strip can only be lost.
    std::int32_t numSegments = 4;

    static void Describe(Engine::Fields<StonksPuzzleGame>& f);

    // Raised once the strips have been drawn, before the OnChanged that follows.
    Engine::Event<> OnInitialized;

    std::int32_t NumSegments() const { return numSegments; }
    // True while the puzzle accepts toggles: from Init until the outcome (or StopPlaying).
    bool IsInitialized() const { return isInitialized_; }

    // Draws the start arrangement from `seed` (the level's variation). Fewer than one strip is a
    // content error naming numSegments: there would be nothing to show or tap.
    void Init(std::int32_t seed);
    // Whether strip `i` is upside down; false outside the strips or before Init.
    bool GetSegment(std::int32_t i) const;
    // Turns strip `i` over and checks the outcome (win first). Ignored before Init, after the
    // outcome, and for an index that is not a strip's.
    void ToggleSegment(std::int32_t i);
    // End play and report the outcome to the level flow.
    void Win();
    void Lose();
    // Ends play without an outcome; further toggles are ignored.
    void StopPlaying();

    void Awake() override;

  private:
    std::vector<bool> segments;
    std::optional<Orv::Random::Random> random;
    bool isInitialized_ = false;
};

// SlingshotGameDebugView: a development aid. The Space key releases the shot, and every change of
// the model (every frame while the marker swings) writes the bar as one line to the log:
// `numSegments` "-" with "*" at the marker and "[" and "]" around the window, e.g.
// "-----[---*-----]-----". It is not placed in the shipped level: SlingshotInputView adds one in
// development builds, and outside them it does nothing.
#pragma once

#include <cstdint>
#include <string>

#include "engine/reflect/Fields.h"
#include "game/core/View.h"
#include "game/minigames/slingshot/SlingshotGame.h"

class SlingshotGameDebugView : public View<SlingshotGame> {
  public:
    // Characters of the logged bar; at least 1.
    std::int32_t numSegments = 20;

    static void Describe(Engine::Fields<SlingshotGameDebugView>& f);

    // The character index of bar position `pos`: the whole part of numSegments * pos, kept
    // within 0 to numSegments - 1.
    static std::int32_t MapToSegment(std::int32_t numSegments, float pos);
    std::int32_t MapToSegment(float pos) const { return MapToSegment(numSegments, pos); }
    // The logged line: the marker first, then "[" before the window's left edge, then "]" before
    // its right edge counted in the line already lengthened by the "[" (so "]" stands one place
    // further left than the edge's own character).
    static std::string BarLine(std::int32_t numSegments, float swingPosition, float windowPosition,
                               float windowSize);

    void Sync(SlingshotGame* game) override;
    void Awake() override;
    void Update() override;
};

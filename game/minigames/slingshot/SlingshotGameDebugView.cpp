/*
 * Writes the model's state to the log as a text bar and lets the Space key release the shot, both
 * in development builds only. Sync waits until the window is drawn, then passes the model's
 * numbers to BarLine, which turns them into character indices through MapToSegment.
 */
#include "game/minigames/slingshot/SlingshotGameDebugView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Build.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "game/core/AuthoringError.h"

void SlingshotGameDebugView::Describe(Engine::Fields<SlingshotGameDebugView>& f) {
    f("numSegments", &SlingshotGameDebugView::numSegments);
}

void SlingshotGameDebugView::Awake() {
    if (numSegments < 1)
        ThrowAuthoringError(*this, "SlingshotGameDebugView.numSegments", "must be at least 1 character");
    AutoBind();
}

void SlingshotGameDebugView::Update() {
    if (!Engine::Build::IsDevelopment()) return;
    if (Engine::Input::GetKeyDown("space"))
        if (SlingshotGame* game = target.get()) game->Release();
}

std::int32_t SlingshotGameDebugView::MapToSegment(std::int32_t numSegments, float pos) {
    // Below 0 (a window's left edge before the window is drawn) would index before the bar.
    if (numSegments < 1) return 0;
    const float scaled = std::floor(static_cast<float>(numSegments) * pos);
    // Written as a negation so that NaN, which fails every comparison, also lands on index 0.
    if (!(scaled > 0)) return 0;
    // Position 1 with 20 segments scales to 20 and is pulled back to 19, the last character. The
    // 1e9 cap comes before the cast because converting a float too large for int32 is undefined.
    return std::min(static_cast<std::int32_t>(std::min(scaled, 1e9f)), numSegments - 1);
}

std::string SlingshotGameDebugView::BarLine(std::int32_t numSegments, float swingPosition,
                                            float windowPosition, float windowSize) {
    numSegments = std::max(numSegments, 1);
    std::string line(static_cast<std::size_t>(numSegments), '-');
    line[static_cast<std::size_t>(MapToSegment(numSegments, swingPosition))] = '*';
    const float half = windowSize * 0.5f;
    // Both indices are taken before inserting; the second goes into the line already one longer.
    const auto open = static_cast<std::size_t>(MapToSegment(numSegments, windowPosition - half));
    const auto close = static_cast<std::size_t>(MapToSegment(numSegments, windowPosition + half));
    // With 20 segments, marker and window centre at 0.5 and size 0.5, the marker is at 10, open is
    // 5 and close is 15, giving "-----[-----*---]------".
    line.insert(open, 1, '[');
    line.insert(close, 1, ']');
    return line;
}

void SlingshotGameDebugView::Sync(SlingshotGame* game) {
    if (!game || !game->IsInitialized() || !Engine::Build::IsDevelopment()) return;
    Engine::Log::Info(
        BarLine(numSegments, game->SwingPosition(), game->WindowPosition(), game->WindowSize()));
}

// A finger's drag fed through the same pointer path as real input: down at the first point, one
// move per frame through the others, up at the last. Points are screen pixels with y up; the
// window's y runs down from the top, so they are turned over on the way in.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Screen.h"
#include "engine/input/InputEvents.h"

inline void QueueFinger(Engine::Input::PointerPhase phase, Engine::Vector2 screen) {
    Engine::Input::QueuePointer(
        {0, phase, {screen.x, static_cast<float>(Engine::Screen::height()) - screen.y}});
}

// `frame` plays one frame.
inline void DragThrough(const std::vector<Engine::Vector2>& points, const std::function<void()>& frame) {
    if (points.empty()) return;
    QueueFinger(Engine::Input::PointerPhase::Down, points.front());
    frame();
    for (std::size_t i = 1; i < points.size(); ++i) {
        QueueFinger(Engine::Input::PointerPhase::Move, points[i]);
        frame();
    }
    QueueFinger(Engine::Input::PointerPhase::Up, points.back());
    frame();
}

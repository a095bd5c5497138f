// FramePhases: the order of one frame, written down once. Runtime::Tick walks kFrameTable from top
// to bottom; in each row the components' hook of that row runs first (on every started, active and
// enabled component, in wake order), then the frame hooks that modules added for that phase (in the
// order they were added). Engine modules hook a named phase; nothing runs "in the order first used".
//
//   phase          component hook   who hooks it
//   Scenes         (Awake, OnEnable, sceneLoaded, as pending unloads and loads complete)
//   Starts         Start            (components woken since the last frame, in creation order)
//   Input          -                input: device state and pointer events
//   FixedStep      FixedUpdate      physics; repeated once per fixed step due (0..8 per frame)
//   Update         Update
//   Routines       (routine steps)
//   Animation      -                animators and clip animations
//   LateUpdate     LateUpdate
//   Gui            OnGUI            the UI's immediate-mode pass
//   Render         -                effects' meshes, then drawing
//   EndOfFrame     -                analytics log pump
//   Destroys       (OnDisable, OnDestroy of the objects destroyed this frame; then freed)
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Event.h"

namespace Engine {

class Component;
class HookErrors;

enum class FramePhase {
    Scenes,
    Starts,
    Input,
    FixedStep,
    Update,
    Routines,
    Animation,
    LateUpdate,
    Gui,
    Render,
    EndOfFrame,
    Destroys
};
inline constexpr std::size_t kFramePhaseCount = 12;

struct FramePhaseRow {
    FramePhase phase;
    const char* name;
    void (Component::*componentHook)();  // null when the row has none
    const char* componentHookName;
};

// The frame, in order (defined in FramePhases.cpp, where the component hooks are visible).
extern const FramePhaseRow kFrameTable[kFramePhaseCount];
const char* PhaseName(FramePhase phase);

// Hooks that modules add to a phase.
class FrameHooks {
  public:
    EventToken Add(FramePhase phase, std::function<void()> hook);
    void Remove(FramePhase phase, EventToken token);
    // Runs the hooks of `phase` added before this call, each under the error policy.
    void Run(FramePhase phase, HookErrors& errors);
    void Clear();

  private:
    using List = std::vector<std::pair<EventToken, std::function<void()>>>;
    // Copy on write: Run holds the list it walks, so that a hook adding or removing hooks
    // changes a copy and the walk goes on over what was there when it began; a frame with no
    // such change copies nothing.
    List& Writable(FramePhase phase);
    std::shared_ptr<List> hooks_[kFramePhaseCount];
    EventToken next_ = 1;
};

}  // namespace Engine

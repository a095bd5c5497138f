/*
 * Defines the frame's phase table and keeps, for each phase, a shared list of added hooks. A
 * phase's enum value indexes both the table and the lists, so the two must agree in order. Adding
 * and removing go through a copy-on-write step, which lets a hook change the lists while they are
 * being walked.
 */
#include "engine/core/FramePhases.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/HookErrors.h"

namespace Engine {

constexpr FramePhaseRow kFrameTable[kFramePhaseCount] = {
    {FramePhase::Scenes, "Scenes", nullptr, nullptr},
    {FramePhase::Starts, "Starts", nullptr, nullptr},
    {FramePhase::Input, "Input", nullptr, nullptr},
    {FramePhase::FixedStep, "FixedStep", &Component::FixedUpdate, "FixedUpdate"},
    {FramePhase::Update, "Update", &Component::Update, "Update"},
    {FramePhase::Routines, "Routines", nullptr, nullptr},
    {FramePhase::Animation, "Animation", nullptr, nullptr},
    {FramePhase::LateUpdate, "LateUpdate", &Component::LateUpdate, "LateUpdate"},
    {FramePhase::Gui, "Gui", &Component::OnGUI, "OnGUI"},
    {FramePhase::Render, "Render", nullptr, nullptr},
    {FramePhase::EndOfFrame, "EndOfFrame", nullptr, nullptr},
    {FramePhase::Destroys, "Destroys", nullptr, nullptr},
};

// The rows are in the enum's order, so a phase is its row's index.
constexpr bool RowsInPhaseOrder() {
    // A row left out fails too: the unfilled last row has phase 0, which is not 11.
    for (std::size_t i = 0; i < kFramePhaseCount; ++i)
        if (kFrameTable[i].phase != static_cast<FramePhase>(i)) return false;
    return true;
}
static_assert(RowsInPhaseOrder());

const char* PhaseName(FramePhase phase) {
    return kFrameTable[static_cast<std::size_t>(phase)].name;
}

FrameHooks::List& FrameHooks::Writable(FramePhase phase) {
    std::shared_ptr<List>& list = hooks_[static_cast<std::size_t>(phase)];
    if (!list)
        list = std::make_shared<List>();
    else if (list.use_count() > 1)  // a Run is walking it
        list = std::make_shared<List>(*list);
    return *list;
}

// One counter serves every phase, so a token is unique across them, but Remove finds it only in
// the phase it was added to.
EventToken FrameHooks::Add(FramePhase phase, std::function<void()> hook) {
    Writable(phase).emplace_back(next_, std::move(hook));
    return next_++;
}

void FrameHooks::Remove(FramePhase phase, EventToken token) {
    if (!hooks_[static_cast<std::size_t>(phase)]) return;
    std::erase_if(Writable(phase), [&](auto& entry) { return entry.first == token; });
}

void FrameHooks::Run(FramePhase phase, HookErrors& errors) {
    // This extra reference raises the use count to 2, which makes Writable copy; a hook removed
    // during the walk is therefore still called in it.
    const std::shared_ptr<List> list = hooks_[static_cast<std::size_t>(phase)];
    if (!list || list->empty()) return;
    for (const auto& [token, hook] : *list) errors.CallFrameHook(PhaseName(phase), token, hook);
}

// A walk in progress keeps its own list alive. The token counter is not reset, so old tokens are
// not handed out again.
void FrameHooks::Clear() {
    for (auto& list : hooks_) list.reset();
}

}  // namespace Engine

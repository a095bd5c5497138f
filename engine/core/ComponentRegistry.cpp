/*
 * Keeps all_ as the master list in wake order and mirrors it into the per-type lists. Add and
 * Remove find a component by binary search on its order, and matches_ remembers per concrete type
 * which lists can be skipped. A list created later is filled from all_.
 */
#include "engine/core/ComponentRegistry.h"

#include "engine/core/Component.h"

namespace Engine {

ComponentRegistry::~ComponentRegistry() = default;

std::vector<unsigned char>& ComponentRegistry::MatchesOf(const Component& c) {
    auto& matches = matches_[typeid(c)];
    if (matches.size() < lists_.size()) matches.resize(lists_.size(), 0);
    return matches;
}

void ComponentRegistry::Add(Component& c, unsigned long long order) {
    auto at = std::lower_bound(all_.begin(), all_.end(), order,
                               [](const Entry& e, unsigned long long o) { return e.order < o; });
    if (at != all_.end() && at->order == order) return;
    all_.insert(at, Entry{order, &c});
    auto& matches = MatchesOf(c);
    for (std::size_t i = 0; i < lists_.size(); ++i) {
        // Only a known 2 skips the list; a known 1 still needs TryInsert for the cast and the
        // insertion.
        if (matches[i] == 2) continue;
        bool member = lists_[i]->TryInsert(c, order);
        matches[i] = member ? 1 : 2;
    }
}

void ComponentRegistry::Remove(Component& c, unsigned long long order) {
    auto at = std::lower_bound(all_.begin(), all_.end(), order,
                               [](const Entry& e, unsigned long long o) { return e.order < o; });
    if (at == all_.end() || at->order != order) return;
    all_.erase(at);
    auto& matches = MatchesOf(c);
    // Unknown (0) is tried too, as Erase ignores an order it lacks. Called from ~Component, typeid
    // yields Component itself, not the derived type whose verdicts were stored.
    for (std::size_t i = 0; i < lists_.size(); ++i)
        if (matches[i] != 2) lists_[i]->Erase(order);
}

std::size_t ComponentRegistry::AddList(std::unique_ptr<ListBase> list) {
    lists_.push_back(std::move(list));
    std::size_t index = lists_.size() - 1;
    for (auto& [type, matches] : matches_) matches.resize(lists_.size(), 0);
    for (const Entry& e : all_) {
        auto& matches = MatchesOf(*e.component);
        bool member = lists_[index]->TryInsert(*e.component, e.order);
        matches[index] = member ? 1 : 2;
    }
    return index;
}

void ComponentRegistry::RemoveDestroyed() {
    std::vector<unsigned long long> gone;
    // Walking all_ in order leaves gone increasing, as the binary search in EraseAll requires.
    std::erase_if(all_, [&](const Entry& e) {
        if (!e.component->IsDestroyRequested()) return false;
        gone.push_back(e.order);
        return true;
    });
    if (gone.empty()) return;
    for (auto& list : lists_) list->EraseAll(gone);
}

// The emptied lists stay registered, so the indices in index_ and the verdicts in matches_ remain
// valid.
void ComponentRegistry::Clear() {
    all_.clear();
    for (auto& list : lists_) list->Clear();
}

}  // namespace Engine

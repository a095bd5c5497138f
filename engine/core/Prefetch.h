// Prefetching for the per-frame passes over components.
//
// Components, their game objects and their transforms are separate heap blocks, and in a larger
// scene they no longer stay in the cache from one frame to the next (the software rasteriser alone
// goes through more than the cache holds). A pass that reads a component, then its object, then
// its transform waits on each of those misses in turn, for every component. ForEachAhead asks for
// them a few components ahead instead, one link of the chain at a time, so that the misses of
// several components overlap and each is mostly done by the time the pass gets there.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/CacheLines.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Engine {

// The bytes of `object` (up to four cache lines).
template <class T>
void PrefetchObject(const T& object) {
    PrefetchBytes(&object, sizeof(T) < 4 * kCacheLine ? sizeof(T) : 4 * kCacheLine);
}

// Calls visit(c) for each component of `items` in order, having asked for the component (as a T),
// its object's hot fields and its transform ahead of time. `items` must not change during the loop
// (visit only reads; copy a registry list first otherwise).
template <class T, class Visit>
void ForEachAhead(const std::vector<T*>& items, Visit&& visit) {
    // Far enough ahead that a miss (a few hundred cycles) is done before the pass arrives, near
    // enough that what is asked for is still in the cache then.
    constexpr std::size_t kStep = 4;
    const std::size_t n = items.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 3 * kStep < n) PrefetchObject(*items[i + 3 * kStep]);
        // Asked for two steps ago: its component is there by now, so reading gameObject() is cheap.
        if (i + 2 * kStep < n)
            if (const GameObject* o = items[i + 2 * kStep]->gameObject()) o->PrefetchHotFields();
        if (i + kStep < n)
            if (const GameObject* o = items[i + kStep]->gameObject())
                if (const Transform* t = o->transform()) t->PrefetchPose();
        visit(items[i]);
    }
}

// The same for a list of records that each point to a component (a physics proxy and its
// collider, held by pointer): componentOf(item) gives it, reading the item, so the item itself is
// asked for one step earlier still. alsoAhead(item) is called a step ahead of visit, once the
// component's first lines are there, to ask for what else visit will read (a collider's mesh).
// visit(item) then finds the record, the component's first lines, its object and its transform
// on hand.
template <class Items, class ComponentOf, class AlsoAhead, class Visit>
void ForEachAhead(Items& items, ComponentOf&& componentOf, AlsoAhead&& alsoAhead, Visit&& visit) {
    constexpr std::size_t kStep = 3;
    const std::size_t n = items.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 4 * kStep < n) PrefetchObject(*items[i + 4 * kStep]);
        if (i + 3 * kStep < n)
            if (const Component* c = componentOf(items[i + 3 * kStep])) {
                PrefetchBytes(c, 2 * kCacheLine);
            }
        if (i + 2 * kStep < n)
            if (const Component* c = componentOf(items[i + 2 * kStep]); c && c->gameObject())
                c->gameObject()->PrefetchHotFields();
        if (i + kStep < n)
            if (const Component* c = componentOf(items[i + kStep]); c && c->gameObject())
                if (const Transform* t = c->gameObject()->transform()) t->PrefetchPose();
        if (i + kStep < n) alsoAhead(items[i + kStep]);
        visit(items[i]);
    }
}

}  // namespace Engine

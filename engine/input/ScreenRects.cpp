/*
 * Keeps callbacks in the order they were registered and asks them in turn for an object's screen
 * rectangle.
 */
#include "engine/input/ScreenRects.h"

#include <utility>
#include <vector>

namespace Engine::EventSystem {

namespace {
struct Providers {
    std::vector<std::pair<EventToken, ScreenRectProvider>> list;
    EventToken last = 0;
};
Providers& All() {
    static Providers p;
    return p;
}
}  // namespace

EventToken AddScreenRectProvider(ScreenRectProvider provider) {
    Providers& p = All();
    p.list.emplace_back(++p.last, std::move(provider));
    return p.last;
}

void RemoveScreenRectProvider(EventToken token) {
    std::erase_if(All().list, [&](auto& entry) { return entry.first == token; });
}

std::optional<Rect> ScreenRectOf(const GameObject& object) {
    // Walks a copy, so a provider that adds or removes providers while it runs does not invalidate
    // this loop; the change counts from the next query.
    auto snapshot = All().list;
    for (auto& [token, provider] : snapshot)
        if (provider)
            if (auto rect = provider(object)) return rect;
    return std::nullopt;
}

}  // namespace Engine::EventSystem

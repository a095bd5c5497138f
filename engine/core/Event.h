// Event<Args...>: an ordered multicast notification. Handlers are called in the order they were
// added; each Add returns a token for Remove. A handler added with an owner is skipped (and
// dropped) once that owner has been destroyed, so notifications never reach freed components.
// Invoke walks a snapshot: handlers added during an invocation are called from the next one,
// handlers removed during an invocation are not called anymore.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

using EventToken = unsigned long long;

template <class... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;

    EventToken Add(Handler handler) { return AddEntry(std::move(handler), nullptr); }
    EventToken Add(const Object* owner, Handler handler) {
        return AddEntry(std::move(handler), owner ? owner->Life() : nullptr);
    }
    void Remove(EventToken token) {
        for (auto& e : entries_)
            if (e->token == token) e->removed = true;
        Compact();
    }
    void Clear() {
        for (auto& e : entries_) e->removed = true;
        entries_.clear();
    }
    std::size_t Count() const {
        return std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return e->Live(); });
    }
    bool Empty() const { return Count() == 0; }

    void Invoke(Args... args) const {
        if (entries_.empty()) return;
        auto snapshot = entries_;
        for (auto& e : snapshot)
            if (e->Live() && e->handler) e->handler(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }

  private:
    struct Entry {
        EventToken token;
        Handler handler;
        std::shared_ptr<const LifeFlag> owner;
        bool hasOwner;
        bool removed = false;
        bool Live() const { return !removed && (!hasOwner || owner->alive); }
    };
    EventToken AddEntry(Handler handler, std::shared_ptr<const LifeFlag> owner) {
        Compact();
        bool hasOwner = owner != nullptr;
        entries_.push_back(
            std::make_shared<Entry>(Entry{++lastToken_, std::move(handler), std::move(owner), hasOwner}));
        return lastToken_;
    }
    void Compact() {
        std::erase_if(entries_, [](auto& e) { return !e->Live(); });
    }
    std::vector<std::shared_ptr<Entry>> entries_;
    EventToken lastToken_ = 0;
};

}  // namespace Engine

// Event<Args...>: an ordered multicast notification. Handlers are called in the order they were
// added; each Add returns a token for Remove. A handler added with an owner is skipped (and
// dropped) once that owner has been destroyed, so notifications never reach freed components.
// Invoke walks a snapshot: handlers added during an invocation are called from the next one,
// handlers removed during an invocation are not called anymore. The snapshot is the list itself,
// shared with the invocation and copied only when a handler is added or dropped meanwhile, so an
// invocation allocates nothing.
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
        if (!entries_) return;
        for (auto& e : *entries_)
            if (e->token == token) e->removed = true;
        Compact();
    }
    void Clear() {
        if (!entries_) return;
        for (auto& e : *entries_) e->removed = true;
        entries_.reset();
    }
    std::size_t Count() const {
        if (!entries_) return 0;
        return std::count_if(entries_->begin(), entries_->end(), [](auto& e) { return e->Live(); });
    }
    bool Empty() const { return Count() == 0; }

    void Invoke(Args... args) const {
        const std::shared_ptr<List> snapshot = entries_;
        if (!snapshot) return;
        for (auto& e : *snapshot)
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
    using List = std::vector<std::shared_ptr<Entry>>;
    EventToken AddEntry(Handler handler, std::shared_ptr<const LifeFlag> owner) {
        Compact();
        bool hasOwner = owner != nullptr;
        Writable().push_back(
            std::make_shared<Entry>(Entry{++lastToken_, std::move(handler), std::move(owner), hasOwner}));
        return lastToken_;
    }
    void Compact() {
        if (!entries_ || std::none_of(entries_->begin(), entries_->end(), [](auto& e) { return !e->Live(); }))
            return;
        std::erase_if(Writable(), [](auto& e) { return !e->Live(); });
    }
    // The list to change: a copy when an invocation (or a copy of this event) shares it.
    List& Writable() {
        if (!entries_)
            entries_ = std::make_shared<List>();
        else if (entries_.use_count() > 1)
            entries_ = std::make_shared<List>(*entries_);
        return *entries_;
    }
    std::shared_ptr<List> entries_;  // null until the first Add
    EventToken lastToken_ = 0;
};

}  // namespace Engine

// ComponentRegistry: the active and enabled components of a runtime's loaded scenes, by type, so
// that per-frame code (cameras, renderers, canvases, effects, input) never walks the scenes.
//
// A component is listed from just before its OnEnable until just before its OnDisable (and so not
// while its object is inactive, not once it is destroyed, never in the template scene). Lists are
// in wake order: the order in which the components first woke (document order at load, then
// creation order). The list of a type T holds every listed component that is a T, derived types and
// implemented interfaces included; it is built on its first query and then kept up to date as
// components are enabled, disabled and destroyed. Whether a concrete type is a T is decided once.
//
// Enabled<T>() returns the live list: it changes when a component is enabled or disabled, so copy
// it first when the loop may do that (run game code, activate objects).
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Engine {

class Component;

class ComponentRegistry {
  public:
    ComponentRegistry() = default;
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;
    ~ComponentRegistry();

    template <class T>
    const std::vector<T*>& Enabled() {
        auto it = index_.find(typeid(T));
        if (it == index_.end()) it = index_.emplace(typeid(T), AddList(std::make_unique<List<T>>())).first;
        return static_cast<List<T>&>(*lists_[it->second]).items;
    }
    // Number of listed components (of any type).
    std::size_t Count() const { return all_.size(); }

  private:
    friend class Lifecycle;
    friend class Component;
    // `order` is the component's wake order; a component is added at most once until removed.
    void Add(Component& c, unsigned long long order);
    void Remove(Component& c, unsigned long long order);
    // Removes every listed component marked destroyed, in one sweep (a whole scene going).
    void RemoveDestroyed();
    void Clear();

    struct ListBase {
        virtual ~ListBase() = default;
        // Inserts `c` when it is this list's type; returns whether it is.
        virtual bool TryInsert(Component& c, unsigned long long order) = 0;
        virtual void Erase(unsigned long long order) = 0;
        // Erases the members whose orders are in `sorted` (increasing).
        virtual void EraseAll(const std::vector<unsigned long long>& sorted) = 0;
        virtual void Clear() = 0;
    };
    template <class T>
    struct List final : ListBase {
        std::vector<T*> items;
        std::vector<unsigned long long> orders;  // parallel to items, increasing
        bool TryInsert(Component& c, unsigned long long order) override {
            T* t = dynamic_cast<T*>(&c);
            if (!t) return false;
            auto at = std::lower_bound(orders.begin(), orders.end(), order);
            auto offset = at - orders.begin();
            orders.insert(at, order);
            items.insert(items.begin() + offset, t);
            return true;
        }
        void Erase(unsigned long long order) override {
            auto at = std::lower_bound(orders.begin(), orders.end(), order);
            if (at == orders.end() || *at != order) return;
            items.erase(items.begin() + (at - orders.begin()));
            orders.erase(at);
        }
        void EraseAll(const std::vector<unsigned long long>& sorted) override {
            std::size_t kept = 0;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (std::binary_search(sorted.begin(), sorted.end(), orders[i])) continue;
                items[kept] = items[i];
                orders[kept] = orders[i];
                ++kept;
            }
            items.resize(kept);
            orders.resize(kept);
        }
        void Clear() override {
            items.clear();
            orders.clear();
        }
    };
    // Registers a new list and fills it from the listed components; returns its index.
    std::size_t AddList(std::unique_ptr<ListBase> list);
    // Per concrete type, for each list: 0 unknown, 1 a member type, 2 not.
    std::vector<unsigned char>& MatchesOf(const Component& c);

    struct Entry {
        unsigned long long order;
        Component* component;
    };
    std::vector<Entry> all_;  // increasing order
    std::vector<std::unique_ptr<ListBase>> lists_;
    std::unordered_map<std::type_index, std::size_t> index_;  // queried type -> list
    std::unordered_map<std::type_index, std::vector<unsigned char>> matches_;
};

}  // namespace Engine

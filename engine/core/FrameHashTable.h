// FrameHashTable<V>: an open-addressed hash table for lookups that are built afresh every frame
// (the renderer's state of each material, its draw batch of each key). Clear() empties it in
// constant time and keeps its memory, so a frame that fills it no fuller than an earlier one
// allocates nothing; a node-based std::unordered_map frees and allocates every entry instead.
//
// The caller hashes and compares: a value is found by its hash and a test the caller passes, so
// several values may share a hash (the table keeps them all; which of several that pass the test
// Find returns is not said). Values are never removed one by one. Insert may move the values:
// pointers from Find or Insert hold until the next Insert.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Engine {

template <class V>
class FrameHashTable {
  public:
    // Empties the table; its memory stays for the next frame.
    void Clear() {
        size_ = 0;
        if (++stamp_ == 0) {  // wrapped round: no slot may look filled by an old stamp
            for (Slot& s : slots_) s.stamp = 0;
            stamp_ = 1;
        }
    }
    std::size_t Size() const { return size_; }

    // A value added with this hash that `matches(value)` accepts, or null.
    template <class Match>
    V* Find(std::size_t hash, Match&& matches) {
        if (slots_.empty()) return nullptr;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Home(hash);; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.stamp != stamp_) return nullptr;
            if (s.hash == hash && matches(s.value)) return &s.value;
        }
    }

    // Adds `value` under `hash`, beside any value already there; returns where it now lives.
    V& Insert(std::size_t hash, V value) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        Slot& s = Place(hash);
        s.value = std::move(value);
        ++size_;
        return s.value;
    }

  private:
    struct Slot {
        std::size_t hash = 0;
        unsigned stamp = 0;  // the slot is filled when it equals stamp_
        V value{};
    };

    // Multiplying by 2^64 / phi spreads hashes whose low bits say little (aligned pointers).
    std::size_t Home(std::size_t hash) const {
        return std::size_t((std::uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }
    Slot& Place(std::size_t hash) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = Home(hash);
        while (slots_[i].stamp == stamp_) i = (i + 1) & mask;
        slots_[i].hash = hash;
        slots_[i].stamp = stamp_;
        return slots_[i];
    }
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        const unsigned oldStamp = stamp_;
        bits_ = old.empty() ? 4 : bits_ + 1;
        slots_.assign(std::size_t(1) << bits_, Slot{});
        stamp_ = 1;
        for (Slot& s : old)
            if (s.stamp == oldStamp) Place(s.hash).value = std::move(s.value);
    }

    std::vector<Slot> slots_;  // a power of two of them, at most half filled
    unsigned bits_ = 0;
    unsigned stamp_ = 1;
    std::size_t size_ = 0;
};

}  // namespace Engine

// Ref<T>: a weak handle to a scene object or component. It reads as empty once its target has
// been destroyed, so a field can hold it across frames safely.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/core/CacheLines.h"
#include "engine/core/Object.h"

namespace Engine {

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target) {
        if (target) life_ = static_cast<const Object*>(target)->Life();
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    // Asks for what get() and a look at the target read (the life flag; the target as a T, at
    // least two cache lines and at most four) ahead of use, in a pass over many handles (see
    // engine/core/Prefetch.h). Reads nothing: safe whether or not the target still lives.
    void PrefetchTarget() const {
        constexpr std::size_t kBytes = sizeof(T) < 2 * kCacheLine   ? 2 * kCacheLine
                                       : sizeof(T) > 4 * kCacheLine ? 4 * kCacheLine
                                                                    : sizeof(T);
        Prefetch(life_.get());
        PrefetchBytes(ptr_, kBytes);
    }
    // True when the handle was never set (as against set to something since destroyed).
    bool IsUnset() const { return !life_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

  private:
    T* ptr_ = nullptr;
    std::shared_ptr<const LifeFlag> life_;
};

// True while the handle's object exists (destroy requested or not); reads only the handle's life
// flag, never the object, so it may be asked about anything held across frames.
template <class T>
bool IsAlive(const Ref<T>& handle) {
    return static_cast<bool>(handle);
}

}  // namespace Engine

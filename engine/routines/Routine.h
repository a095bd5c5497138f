// Routine: a C++20 coroutine that implements Enumerator.
//
//   Engine::Routine Blink() {
//       co_yield nullptr;                          // resume next frame
//       co_yield MakeRoutineShared<SomeWait>(...);  // resume once the wait has ended
//   }
//
// A wait is an Enumerator, or any wait object with a `bool KeepWaiting()` test (the routine
// resumes once it returns false); the engine knows wait objects by that test alone. Routines,
// and the waits made with MakeRoutineShared, live in the routines' pool (RoutineMemory.h).
//
// Write routines as member or free functions taking their parameters by value; a capturing
// lambda coroutine would outlive its captures. An exception thrown inside a step leaves the
// routine through MoveNext.
#pragma once

#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

#include "engine/routines/Enumerator.h"
#include "engine/routines/RoutineMemory.h"

namespace Engine {

template <class W>
concept WaitObject = !std::derived_from<W, Enumerator> && requires(W & wait) {
    { wait.KeepWaiting() } -> std::convertible_to<bool>;
};

// A wait object as the scheduler steps it: one keep-waiting test per step.
template <WaitObject W>
class WaitFor final : public Enumerator {
  public:
    explicit WaitFor(std::shared_ptr<W> wait) : wait_(std::move(wait)) {}
    bool MoveNext() override { return wait_->KeepWaiting(); }

  private:
    std::shared_ptr<W> wait_;
};

// A wait object in the form the scheduler takes, to run it as a routine of its own.
template <WaitObject W>
EnumeratorPtr Share(std::shared_ptr<W> wait) {
    if (!wait) return nullptr;
    return MakeRoutineShared<WaitFor<W>>(std::move(wait));
}

class Routine final : public Enumerator {
  public:
    struct promise_type {
        EnumeratorPtr current;
        std::exception_ptr error;

        // The coroutine's frame comes from the routines' pool (RoutineMemory.h).
        static void* operator new(std::size_t size) {
            return RoutineMemory().allocate(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        }
        static void operator delete(void* frame, std::size_t size) {
            RoutineMemory().deallocate(frame, size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        }

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(std::nullptr_t) noexcept {
            current.reset();
            return {};
        }
        template <std::derived_from<Enumerator> E>
        std::suspend_always yield_value(std::shared_ptr<E> wait) noexcept {
            current = std::move(wait);
            return {};
        }
        template <WaitObject W>
        std::suspend_always yield_value(std::shared_ptr<W> wait) {
            current = Share(std::move(wait));
            return {};
        }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() override {
        if (handle_) handle_.destroy();
    }

    bool MoveNext() override {
        if (!handle_ || handle_.done()) return false;
        handle_.resume();
        if (handle_.promise().error) {
            auto error = std::exchange(handle_.promise().error, nullptr);
            std::rethrow_exception(error);
        }
        return !handle_.done();
    }

    EnumeratorPtr Current() const override { return handle_ ? handle_.promise().current : nullptr; }

  private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    std::coroutine_handle<promise_type> handle_;
};

// Wraps a routine into the shared form the scheduler and tasks take.
inline EnumeratorPtr Share(Routine&& routine) {
    return MakeRoutineShared<Routine>(std::move(routine));
}

}  // namespace Engine

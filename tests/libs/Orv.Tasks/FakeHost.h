// A host for the task library made of the standard library alone: a scheduler that steps its
// routines once per Frame() the way the engine's does (the first step inside StartRoutine, a
// yielded routine driven until it ends, a routine started during a frame first stepped in the
// next), a host that can be destroyed, and a coroutine type to write routines with.
#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "libs/Orv.Tasks/Adapters.h"
#include "libs/Orv.Tasks/IRoutineHost.h"

namespace fake {

// co_yield nullptr: next frame; co_yield a shared routine or step-only wait: resume after it.
class Routine final : public Orv::Tasks::IEnumerator {
  public:
    struct promise_type {
        Orv::Tasks::EnumeratorPtr current;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(std::nullptr_t) noexcept {
            current.reset();
            return {};
        }
        template <class W>
        std::suspend_always yield_value(std::shared_ptr<W> wait) {
            current = Orv::Tasks::ToEnumerator(std::move(wait));
            return {};
        }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() override {
        if (handle_) handle_.destroy();
    }

    bool MoveNext() override {
        if (!handle_ || handle_.done()) return false;
        handle_.resume();
        if (auto error = std::exchange(handle_.promise().error, nullptr)) std::rethrow_exception(error);
        return !handle_.done();
    }
    Orv::Tasks::EnumeratorPtr Current() const override {
        return handle_ ? handle_.promise().current : nullptr;
    }

  private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    std::coroutine_handle<promise_type> handle_;
};

class Host final : public Orv::Tasks::IRoutineHost {
  public:
    Orv::Tasks::RoutineHandle StartRoutine(Orv::Tasks::EnumeratorPtr routine) override {
        ++starts;
        if (!routine) return {};
        records_.push_back({nextId_++, {std::move(routine)}, frame_, false});
        std::size_t index = records_.size() - 1;
        if (!Step(index)) {
            records_[index].finished = true;
            return {};
        }
        return {records_[index].finished ? 0 : records_[index].id};
    }
    void StopRoutine(Orv::Tasks::RoutineHandle handle) override {
        ++stops;
        for (auto& r : records_)
            if (r.id == handle.id) r.finished = true;
    }
    bool IsDestroyed() const override { return destroyed_; }

    void Frame() {
        ++frame_;
        for (std::size_t i = 0; i < records_.size(); ++i) {
            if (records_[i].finished || records_[i].lastFrame == frame_) continue;
            if (destroyed_) {
                records_[i].finished = true;
                continue;
            }
            records_[i].lastFrame = frame_;
            if (!Step(i)) records_[i].finished = true;
        }
    }
    // Like a destroyed component: its routines are never stepped again.
    void Destroy() { destroyed_ = true; }
    std::size_t RunningRoutineCount() const {
        std::size_t n = 0;
        for (auto& r : records_) n += r.finished ? 0 : 1;
        return n;
    }

    int starts = 0;
    int stops = 0;

  private:
    struct Record {
        unsigned long long id;
        std::vector<Orv::Tasks::EnumeratorPtr> stack;  // the routine at the bottom, its waits above
        long lastFrame;
        bool finished;
    };

    // Records may be added while a step runs, so this goes through the index, not a reference.
    bool Step(std::size_t index) {
        while (!records_[index].stack.empty()) {
            Orv::Tasks::EnumeratorPtr top = records_[index].stack.back();
            if (!top->MoveNext()) {
                records_[index].stack.pop_back();
                continue;
            }
            Orv::Tasks::EnumeratorPtr next = top->Current();
            if (!next) return true;
            records_[index].stack.push_back(std::move(next));
        }
        return false;
    }

    std::vector<Record> records_;
    unsigned long long nextId_ = 1;
    long frame_ = 0;
    bool destroyed_ = false;
};

}  // namespace fake

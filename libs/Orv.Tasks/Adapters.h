// How a host program's own types become the task library's: specialize HostAdapter for the
// component types a task may run on, and RoutineAdapter for routine types a routine source may
// return. The specializations must be visible wherever a Task is built from those types, so a
// host program publishes them in one header that its code includes instead of Task.h.
//
//   template <class T> requires std::derived_from<T, MyComponent>
//   struct Orv::Tasks::HostAdapter<T> {
//       static std::shared_ptr<IRoutineHost> Make(T& target);
//   };
//   template <> struct Orv::Tasks::RoutineAdapter<MyRoutine> {
//       static EnumeratorPtr Make(MyRoutine&& routine);
//   };
#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

#include "libs/Orv.Tasks/IRoutineHost.h"

namespace Orv::Tasks {

template <class T>
struct HostAdapter {};

template <class R>
struct RoutineAdapter {};

// An object a task may take as its target, through the HostAdapter of its type.
template <class T>
concept AdaptedHost = requires(T& target) {
    { HostAdapter<T>::Make(target) } -> std::convertible_to<std::shared_ptr<IRoutineHost>>;
};

// The host a task runs its routines on, made from whatever the caller passes as target. Empty
// when the target was absent (a null pointer), which the task refuses.
class HostRef {
  public:
    HostRef() = default;
    HostRef(std::nullptr_t) {}
    template <std::derived_from<IRoutineHost> H>
    HostRef(std::shared_ptr<H> host) : host_(std::move(host)) {}
    template <AdaptedHost T>
    HostRef(T* target) {
        if (target) host_ = HostAdapter<T>::Make(*target);
    }

    const std::shared_ptr<IRoutineHost>& get() const { return host_; }

  private:
    std::shared_ptr<IRoutineHost> host_;
};

// A routine with a step and no yield of its own (a wait object run directly, say): each step
// asks for the next frame while it goes on.
template <class R>
concept StepOnlyRoutine = requires(R& r) {
    { r.MoveNext() } -> std::convertible_to<bool>;
}
&&!requires(R & r) {
    r.Current();
};

namespace detail {

template <StepOnlyRoutine R>
class StepOnly final : public IEnumerator {
  public:
    explicit StepOnly(std::shared_ptr<R> routine) : routine_(std::move(routine)) {}
    bool MoveNext() override { return routine_->MoveNext(); }

  private:
    std::shared_ptr<R> routine_;
};

template <class>
inline constexpr bool kAlwaysFalse = false;

template <class V>
struct SharedStepOnly : std::false_type {};
template <StepOnlyRoutine R>
struct SharedStepOnly<std::shared_ptr<R>> : std::true_type {
    using Routine = R;
};

}  // namespace detail

// The library's form of whatever a routine source returned: an EnumeratorPtr as it is, an
// IEnumerator by value shared, an adapted type through its RoutineAdapter, a step-only routine
// (by value or shared) wrapped. Anything else does not compile.
template <class R>
EnumeratorPtr ToEnumerator(R&& routine) {
    using V = std::remove_cvref_t<R>;
    if constexpr (std::is_convertible_v<R, EnumeratorPtr>) {
        return std::forward<R>(routine);
    } else if constexpr (std::is_base_of_v<IEnumerator, V>) {
        return std::make_shared<V>(std::forward<R>(routine));
    } else if constexpr (requires { RoutineAdapter<V>::Make(std::declval<R>()); }) {
        return RoutineAdapter<V>::Make(std::forward<R>(routine));
    } else if constexpr (StepOnlyRoutine<V>) {
        return std::make_shared<detail::StepOnly<V>>(std::make_shared<V>(std::forward<R>(routine)));
    } else if constexpr (detail::SharedStepOnly<V>::value) {
        if (!routine) return nullptr;
        return std::make_shared<detail::StepOnly<typename detail::SharedStepOnly<V>::Routine>>(
            std::forward<R>(routine));
    } else {
        static_assert(detail::kAlwaysFalse<V>,
                      "a routine source returns an Orv::Tasks::EnumeratorPtr, an IEnumerator by value, a "
                      "type with a RoutineAdapter (include the host program's task header), or a "
                      "routine with a MoveNext() step and no Current()");
        return nullptr;
    }
}

}  // namespace Orv::Tasks

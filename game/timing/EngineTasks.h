// The task library on the engine. With this header a Task built with a component target runs its
// routines on that component's routine scheduler (routines of a destroyed component stop, and
// the task then starts and stops nothing on it), and a routine source may return the engine's
// routines (an Engine::Routine, an Engine::EnumeratorPtr) besides a wait. Game code includes it
// instead of libs/Orv.Tasks/Task.h; the call sites stay as the library documents them:
//
//   Orv::Tasks::Task<> flip{this, [this] { return Flip(); }, Orv::Tasks::Task<>::Restart};
//
// What a routine yields reaches the scheduler as the very object it yielded.
#pragma once

#include <concepts>
#include <memory>
#include <utility>

#include "engine/core/Component.h"
#include "engine/routines/Enumerator.h"
#include "engine/routines/RoutineMemory.h"
#include "libs/Orv.Tasks/IRoutineHost.h"
#include "libs/Orv.Tasks/Task.h"

// The routine scheduler of `component`, as a task's host. It refers to the component through a
// handle, so it may outlive it: it then reads as destroyed.
std::shared_ptr<Orv::Tasks::IRoutineHost> RoutineHostOf(Engine::Component& component);

// The two views of one routine. Converting back returns the original object, not a wrapper of a
// wrapper, so an engine routine handed through a task is stepped and waited on as itself.
Orv::Tasks::EnumeratorPtr ToTaskRoutine(Engine::EnumeratorPtr routine);
Engine::EnumeratorPtr ToEngineRoutine(Orv::Tasks::EnumeratorPtr routine);

namespace Orv::Tasks {

template <class T>
requires std::derived_from<T, Engine::Component>
struct HostAdapter<T> {
    static std::shared_ptr<IRoutineHost> Make(T& target) { return RoutineHostOf(target); }
};

template <class R>
requires std::derived_from<R, Engine::Enumerator>
struct RoutineAdapter<R> {
    static EnumeratorPtr Make(R&& routine) {
        return ToTaskRoutine(Engine::MakeRoutineShared<R>(std::move(routine)));
    }
};

template <class E>
requires std::derived_from<E, Engine::Enumerator>
struct RoutineAdapter<std::shared_ptr<E>> {
    static EnumeratorPtr Make(std::shared_ptr<E> routine) { return ToTaskRoutine(std::move(routine)); }
};

}  // namespace Orv::Tasks

#include "game/timing/EngineTasks.h"

#include "engine/core/Ref.h"
#include "engine/routines/RoutineMemory.h"

namespace {

// An engine routine as the task library sees it. What it yields is seen the same way, so that
// ToEngineRoutine can give the scheduler back the engine's own object.
class FromEngine final : public Orv::Tasks::IEnumerator {
  public:
    explicit FromEngine(Engine::EnumeratorPtr inner) : inner_(std::move(inner)) {}
    bool MoveNext() override { return inner_->MoveNext(); }
    Orv::Tasks::EnumeratorPtr Current() const override { return ToTaskRoutine(inner_->Current()); }
    const Engine::EnumeratorPtr& Inner() const { return inner_; }

  private:
    Engine::EnumeratorPtr inner_;
};

// A routine of the task library (a task's driver, as a rule) as the engine's scheduler steps it.
class ToEngine final : public Engine::Enumerator {
  public:
    explicit ToEngine(Orv::Tasks::EnumeratorPtr inner) : inner_(std::move(inner)) {}
    bool MoveNext() override { return inner_->MoveNext(); }
    Engine::EnumeratorPtr Current() const override { return ToEngineRoutine(inner_->Current()); }
    const Orv::Tasks::EnumeratorPtr& Inner() const { return inner_; }

  private:
    Orv::Tasks::EnumeratorPtr inner_;
};

class ComponentHost final : public Orv::Tasks::IRoutineHost {
  public:
    explicit ComponentHost(Engine::Component& component) : component_(&component) {}

    Orv::Tasks::RoutineHandle StartRoutine(Orv::Tasks::EnumeratorPtr routine) override {
        Engine::Component* component = component_.get();
        if (!component) return {};
        return {component->StartRoutine(ToEngineRoutine(std::move(routine))).id};
    }
    void StopRoutine(Orv::Tasks::RoutineHandle handle) override {
        if (Engine::Component* component = component_.get()) component->StopRoutine({handle.id});
    }
    bool IsDestroyed() const override { return !component_; }

  private:
    Engine::Ref<Engine::Component> component_;
};

}  // namespace

std::shared_ptr<Orv::Tasks::IRoutineHost> RoutineHostOf(Engine::Component& component) {
    return std::make_shared<ComponentHost>(component);
}

Orv::Tasks::EnumeratorPtr ToTaskRoutine(Engine::EnumeratorPtr routine) {
    if (!routine) return nullptr;
    if (auto* wrapped = dynamic_cast<const ToEngine*>(routine.get())) return wrapped->Inner();
    return Engine::MakeRoutineShared<FromEngine>(std::move(routine));
}

Engine::EnumeratorPtr ToEngineRoutine(Orv::Tasks::EnumeratorPtr routine) {
    if (!routine) return nullptr;
    if (auto* wrapped = dynamic_cast<const FromEngine*>(routine.get())) return wrapped->Inner();
    return Engine::MakeRoutineShared<ToEngine>(std::move(routine));
}

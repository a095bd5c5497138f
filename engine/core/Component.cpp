/*
 * Forwards a component's enabling, routines and removal to the current runtime, whose lifecycle
 * holds the registry. Enabling, stopping routines and destruction tolerate having no runtime,
 * while StartRoutine goes through Runtime::Current. Names come from the owning object and the
 * dynamic type.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

namespace Engine {

Component::~Component() {
    // Every way out disables first; this only keeps the registry clean should one not.
    if (enabledCalled_)
        if (auto* rt = Runtime::TryCurrent()) rt->lifecycle().registry().Remove(*this, wakeOrder_);
    Lifecycle::NoteComponentFreed();
}

const std::string& Component::name() const {
    // Returned by reference, so the fallback has to outlive the call.
    static const std::string none;
    return gameObject_ ? gameObject_->name() : none;
}

std::string Component::TypeName() const {
    std::string full = DemangledName(typeid(*this).name());
    return full;
}

std::string Component::ToString() const {
    return name() + " (" + TypeName() + ")";
}

// The flag is stored before the lifecycle is told, so OnEnabledChanged finds the new value. With
// no runtime, no object or a dormant object, only the flag changes.
void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (auto* rt = Runtime::TryCurrent(); rt && gameObject_ && !gameObject_->IsDormant())
        rt->lifecycle().OnEnabledChanged(*this);
}

RoutineHandle Component::StartRoutine(EnumeratorPtr routine) {
    return Runtime::Current().StartRoutine(*this, std::move(routine));
}
void Component::StopRoutine(RoutineHandle handle) {
    if (auto* rt = Runtime::TryCurrent()) rt->StopRoutine(handle);
}
void Component::StopAllRoutines() {
    if (auto* rt = Runtime::TryCurrent()) rt->StopAllRoutines(*this);
}

bool Component::ReceiveMessage(std::string_view, const std::any&) {
    return false;
}

}  // namespace Engine

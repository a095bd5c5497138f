// A resumable step-wise routine as the scheduler sees it.
//
// MoveNext performs one step and returns false once the routine has ended. After a step that
// returned true, Current() tells when the next step is due: an empty pointer means "next frame";
// another enumerator means "drive that one once per frame until its MoveNext returns false, then
// continue". Wait objects are enumerators whose MoveNext is their keep-waiting test.
#pragma once

#include <memory>

namespace Engine {

class Enumerator {
  public:
    virtual ~Enumerator() = default;
    virtual bool MoveNext() = 0;
    virtual std::shared_ptr<Enumerator> Current() const { return nullptr; }
};

using EnumeratorPtr = std::shared_ptr<Enumerator>;

// Handle of a routine started on a host; empty when the routine ended within its first step.
struct RoutineHandle {
    unsigned long long id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

}  // namespace Engine

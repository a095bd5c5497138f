/*
 * Clears the life flag when an object dies, numbers instances, passes destroy requests to the
 * current runtime and demangles type names.
 */
#include "engine/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Runtime.h"

namespace Engine {

Object::~Object() {
    MarkDead();
}

unsigned long long Object::NextInstanceId() {
    static unsigned long long next = 0;
    // Ids start at 1.
    return ++next;
}

void Destroy(Object* object) {
    if (!object) return;
    Runtime::Current().lifecycle().RequestDestroy(object);
}

std::string DemangledName(const char* mangled) {
    int status = 0;
    // The demangler allocates with malloc, so the name is released with free.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace Engine

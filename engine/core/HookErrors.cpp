/*
 * Turns an exception caught from a hook into a log line and a count, then either rethrows it or
 * lets the caller go on, as the policy says.
 */
#include "engine/core/HookErrors.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {
std::string Describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception that is not a std::exception";
    }
}
}  // namespace

// Keyed by instance id, not path, so objects with equal paths are logged separately.
std::string HookErrors::ComponentKey(const Component& c, const char* hookName) {
    return std::to_string(c.InstanceId()) + "/" + hookName;
}

std::string HookErrors::ComponentContext(const Component& c, const char* hookName) {
    std::string path = c.gameObject() ? c.gameObject()->Path() : std::string("(no object)");
    return std::string(hookName) + " of " + path + " (" + c.TypeName() + ")";
}

void HookErrors::Caught(const std::string& key, const std::string& context, std::exception_ptr error) {
    // An error passing out through the hooks that called the failing one keeps its first context.
    if (policy_ == Policy::Throw && error == lastError_) std::rethrow_exception(error);
    // Counted before the policy is applied, so errors whose log line is suppressed as repeats
    // still count.
    ++count_;
    lastContext_ = context;
    if (policy_ == Policy::Throw) {
        lastError_ = error;
        Log::Info("error in " + context + ": " + Describe(error));
        std::rethrow_exception(error);
    }
    // insert reports true only for a new key, so a hook failing each frame logs once.
    if (logged_.insert(key).second) Log::Info("error in " + context + ": " + Describe(error));
}

}  // namespace Engine

// HookErrors: what the runtime does when a component hook (Awake, Start, Update, ...) or a frame
// hook throws.
//
//   Throw           the error leaves the hook's caller (Tick, AddComponent, SetActive ...) as it
//                   was thrown, after one log line saying where it came from. The default: a test's
//                   runtime fails loudly, and the runner's --strict makes the first error fatal.
//   LogAndContinue  the error is logged once per component and hook (object path, component type,
//                   hook, message) and the batch goes on with the next component: one broken
//                   component does not stop the others' frame. The runner's default.
#pragma once

#include <cstddef>
#include <exception>
#include <set>
#include <string>
#include <utility>

namespace Engine {

class Component;

class HookErrors {
  public:
    enum class Policy { Throw, LogAndContinue };

    Policy policy() const { return policy_; }
    void SetPolicy(Policy policy) { policy_ = policy; }

    // Calls `hook` of component `c`, named `hookName`, under the policy. Returns false when it threw.
    template <class F>
    bool Call(const Component& c, const char* hookName, F&& hook) {
        try {
            std::forward<F>(hook)();
            return true;
        } catch (...) {
            Caught(ComponentKey(c, hookName), ComponentContext(c, hookName), std::current_exception());
            return false;
        }
    }
    // The same for a frame hook of a module, named by its phase and registration number.
    template <class F>
    bool CallFrameHook(const char* phaseName, unsigned long long token, F&& hook) {
        try {
            std::forward<F>(hook)();
            return true;
        } catch (...) {
            std::string where = std::string(phaseName) + " hook #" + std::to_string(token);
            Caught(where, where, std::current_exception());
            return false;
        }
    }

    // Errors caught so far (logged or not).
    std::size_t Count() const { return count_; }
    // Where the last error came from, e.g. "Update of Canvas/Panel (Fade)"; empty when none.
    const std::string& LastContext() const { return lastContext_; }

  private:
    static std::string ComponentKey(const Component& c, const char* hookName);
    static std::string ComponentContext(const Component& c, const char* hookName);
    // Logs (once per key) and rethrows under Throw; must be called inside a catch block.
    void Caught(const std::string& key, const std::string& context, std::exception_ptr error);

    Policy policy_ = Policy::Throw;
    std::set<std::string> logged_;
    std::size_t count_ = 0;
    std::string lastContext_;
    std::exception_ptr lastError_;  // under Throw: the error on its way out
};

}  // namespace Engine

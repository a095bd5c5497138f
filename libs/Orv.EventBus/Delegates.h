// The callables a subscription is made of: a handler that receives a message and a filter that
// decides whether it gets it. Messages travel as shared objects so that a handler may keep one
// (an ad request answered later, a test recording what went by). For the common case a handler or
// filter may take the message by reference instead; both forms convert implicitly:
//
//   bus.Subscribe<LevelLoaded>([this](LevelLoaded& m) { StartGame(m); });
//   bus.Subscribe<Message>([this](const std::shared_ptr<Message>& m) { log.push_back(m); });
//
// Either may be empty (nullptr or default-constructed).
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Orv::EventBus {

template <class T>
class EventMessageHandler {
  public:
    using Function = std::function<void(const std::shared_ptr<T>&)>;

    EventMessageHandler() = default;
    EventMessageHandler(std::nullptr_t) {}
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, EventMessageHandler> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
             (std::is_invocable_v<F&, const std::shared_ptr<T>&> || std::is_invocable_v<F&, T&>))
        EventMessageHandler(F&& f) {
        if constexpr (std::is_invocable_v<F&, const std::shared_ptr<T>&>) {
            if constexpr (std::is_constructible_v<bool, const std::remove_cvref_t<F>&>) {
                if (!static_cast<bool>(f)) return;  // an empty std::function stays empty
            }
            function_ = Function(std::forward<F>(f));
        } else {
            function_ = [g = std::forward<F>(f)](const std::shared_ptr<T>& m) mutable { g(*m); };
        }
    }

    explicit operator bool() const { return static_cast<bool>(function_); }
    void operator()(const std::shared_ptr<T>& message) const { function_(message); }

  private:
    Function function_;
};

template <class T>
class DeliveryConditionPredicate {
  public:
    using Function = std::function<bool(const std::shared_ptr<T>&)>;

    DeliveryConditionPredicate() = default;
    DeliveryConditionPredicate(std::nullptr_t) {}
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, DeliveryConditionPredicate> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
             (std::is_invocable_r_v<bool, F&, const std::shared_ptr<T>&> ||
              std::is_invocable_r_v<bool, F&, T&>)) DeliveryConditionPredicate(F&& f) {
        if constexpr (std::is_invocable_r_v<bool, F&, const std::shared_ptr<T>&>) {
            if constexpr (std::is_constructible_v<bool, const std::remove_cvref_t<F>&>) {
                if (!static_cast<bool>(f)) return;
            }
            function_ = Function(std::forward<F>(f));
        } else {
            function_ = [g = std::forward<F>(f)](const std::shared_ptr<T>& m) mutable -> bool {
                return g(*m);
            };
        }
    }

    explicit operator bool() const { return static_cast<bool>(function_); }
    bool operator()(const std::shared_ptr<T>& message) const { return function_(message); }

  private:
    Function function_;
};

}  // namespace Orv::EventBus

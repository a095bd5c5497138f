// The callables a subscription is made of: a handler that receives a message and a filter that
// decides whether it gets it. Messages travel as shared objects so that a handler may keep one
// (an ad request answered later, a test recording what went by). For the common case a handler or
// filter may take the message by reference instead; both forms convert implicitly:
//
//   bus.Subscribe<LevelLoaded>([this](LevelLoaded& m) { StartGame(m); });
//   bus.Subscribe<Message>([this](const std::shared_ptr<Message>& m) { log.push_back(m); });
//
// Either may be empty (nullptr, a default-constructed one, or an empty std::function).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Orv::EventBus {

namespace Detail {

// One callable taking the message either as a shared pointer or by reference. The reference form
// is called without making a shared pointer, which spares every delivery two reference counts.
template <class R, class T>
class MessageCallable {
  public:
    using SharedFunction = std::function<R(const std::shared_ptr<T>&)>;
    using ReferenceFunction = std::function<R(T&)>;

    template <class F>
    static constexpr bool Accepts =
        std::is_invocable_r_v<R, F&, const std::shared_ptr<T>&> || std::is_invocable_r_v<R, F&, T&>;

    MessageCallable() = default;
    template <class F>
    explicit MessageCallable(F&& f) {
        if constexpr (std::is_constructible_v<bool, const std::remove_cvref_t<F>&>) {
            if (!static_cast<bool>(f)) return;  // an empty std::function or null pointer stays empty
        }
        if constexpr (std::is_invocable_r_v<R, F&, const std::shared_ptr<T>&>)
            shared_ = SharedFunction(std::forward<F>(f));
        else
            byReference_ = ReferenceFunction(std::forward<F>(f));
    }

    explicit operator bool() const { return shared_ || byReference_; }
    R operator()(const std::shared_ptr<T>& message) const {
        return byReference_ ? byReference_(*message) : shared_(message);
    }
    // Calls with `message`, which `owner` keeps alive.
    template <class Owner>
    R operator()(const std::shared_ptr<Owner>& owner, T& message) const {
        return byReference_ ? byReference_(message) : shared_(std::shared_ptr<T>(owner, &message));
    }
    // The same for an owner that makes its shared pointer on demand (see MessageOwner).
    template <class Owner>
    R Call(const Owner& owner, T& message) const {
        return byReference_ ? byReference_(message) : shared_(std::shared_ptr<T>(owner.Get(), &message));
    }

  private:
    SharedFunction shared_;
    ReferenceFunction byReference_;
};

}  // namespace Detail

template <class T>
class EventMessageHandler : public Detail::MessageCallable<void, T> {
    using Base = Detail::MessageCallable<void, T>;

  public:
    EventMessageHandler() = default;
    EventMessageHandler(std::nullptr_t) {}
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, EventMessageHandler> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> && Base::template Accepts<F>)
        EventMessageHandler(F&& f)
        : Base(std::forward<F>(f)) {}
};

template <class T>
class DeliveryConditionPredicate : public Detail::MessageCallable<bool, T> {
    using Base = Detail::MessageCallable<bool, T>;

  public:
    DeliveryConditionPredicate() = default;
    DeliveryConditionPredicate(std::nullptr_t) {}
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, DeliveryConditionPredicate> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> && Base::template Accepts<F>)
        DeliveryConditionPredicate(F&& f)
        : Base(std::forward<F>(f)) {}
};

}  // namespace Orv::EventBus

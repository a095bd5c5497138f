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
#include <new>
#include <type_traits>
#include <utility>

namespace Orv::EventBus {

namespace Detail {

// The shared owner of a message being delivered, made into a shared pointer only for a handler or
// filter that takes one (most take a reference, and then a send costs no reference count).
class MessageOwner {
  public:
    template <class T>
    explicit MessageOwner(const std::shared_ptr<T>& message) : source_(&message), share_(&Share<T>) {}
    // An owner of any kind that hands out its shared pointer through Get().
    template <class Source>
    static MessageOwner From(const Source& source) {
        return MessageOwner(&source, &ShareFrom<Source>);
    }
    std::shared_ptr<void> Get() const { return share_(source_); }

  private:
    using ShareFunction = std::shared_ptr<void> (*)(const void*);
    MessageOwner(const void* source, ShareFunction share) : source_(source), share_(share) {}
    template <class T>
    static std::shared_ptr<void> Share(const void* source) {
        return *static_cast<const std::shared_ptr<T>*>(source);
    }
    template <class Source>
    static std::shared_ptr<void> ShareFrom(const void* source) {
        return static_cast<const Source*>(source)->Get();
    }
    const void* source_;
    ShareFunction share_;
};

// A callable with its type erased down to one plain function and the object it works on:
// `invoke(target, message, owner)`, where `message` is the address of the T it is for. The bus
// calls it directly, so a delivery costs one indirect call, as a std::function call does.
template <class R>
struct ErasedCall {
    using Invoke = R (*)(const void* target, void* message, const MessageOwner& owner);
    Invoke invoke = nullptr;  // null when empty
    const void* target = nullptr;
};

// One callable taking the message either as a shared pointer or by reference. The reference form
// is called without making a shared pointer, which spares every delivery two reference counts.
// A value like std::function (a copy has its own callable); small callables (a lambda holding
// `this` or a few references) live inside the object, others on the heap.
template <class R, class T>
class MessageCallable {
  public:
    template <class F>
    static constexpr bool Accepts =
        std::is_invocable_r_v<R, F&, const std::shared_ptr<T>&> || std::is_invocable_r_v<R, F&, T&>;

    MessageCallable() = default;
    template <class F>
    explicit MessageCallable(F&& f) {
        using Stored = std::decay_t<F>;
        static_assert(std::is_copy_constructible_v<Stored>, "a handler or filter must be copyable");
        if constexpr (std::is_constructible_v<bool, const std::remove_cvref_t<F>&>) {
            if (!static_cast<bool>(f)) return;  // an empty std::function or null pointer stays empty
        }
        if constexpr (IsLocal<Stored>)
            ::new (static_cast<void*>(storage_.local)) Stored(std::forward<F>(f));
        else
            storage_.heap = new Stored(std::forward<F>(f));
        manage_ = &Manage<Stored>;
        invoke_ = &InvokeAs<Stored>;
    }
    MessageCallable(const MessageCallable& other) {
        if (!other.invoke_) return;
        other.manage_(Operation::Copy, &storage_, &other.storage_);  // storage_ is mutable
        manage_ = other.manage_;
        invoke_ = other.invoke_;
    }
    MessageCallable(MessageCallable&& other) noexcept { Take(other); }
    MessageCallable& operator=(const MessageCallable& other) {
        if (this != &other) {
            MessageCallable copy(other);
            Reset();
            Take(copy);
        }
        return *this;
    }
    MessageCallable& operator=(MessageCallable&& other) noexcept {
        if (this != &other) {
            Reset();
            Take(other);
        }
        return *this;
    }
    ~MessageCallable() { Reset(); }

    explicit operator bool() const { return invoke_ != nullptr; }
    // Calling an empty one throws std::bad_function_call, as an empty std::function does.
    R operator()(const std::shared_ptr<T>& message) const {
        Check();
        return invoke_(&storage_, Address(*message), MessageOwner(message));
    }
    // Calls with `message`, which `owner` keeps alive.
    template <class Owner>
    R operator()(const std::shared_ptr<Owner>& owner, T& message) const {
        Check();
        return invoke_(&storage_, Address(message), MessageOwner(owner));
    }
    // The same for an owner that makes its shared pointer on demand (see MessageOwner).
    template <class Owner>
    R Call(const Owner& owner, T& message) const {
        Check();
        if constexpr (std::is_same_v<Owner, MessageOwner>)
            return invoke_(&storage_, Address(message), owner);
        else
            return invoke_(&storage_, Address(message), MessageOwner::From(owner));
    }

    // The plain function and its target, for a caller that keeps this object where it is.
    ErasedCall<R> Erased() const { return {invoke_, invoke_ ? &storage_ : nullptr}; }

  private:
    union Storage {
        void* heap;
        alignas(void*) unsigned char local[3 * sizeof(void*)];
    };
    enum class Operation { Copy, Move, Destroy };
    using Manager = void (*)(Operation, Storage* self, Storage* other);

    template <class F>
    static constexpr bool IsLocal = sizeof(F) <= sizeof(Storage::local) &&
                                    alignof(F) <= alignof(void*) && std::is_nothrow_move_constructible_v<F>;

    template <class F>
    static F& Target(const void* storage) {
        auto* s = static_cast<Storage*>(const_cast<void*>(storage));
        if constexpr (IsLocal<F>)
            return *std::launder(reinterpret_cast<F*>(s->local));
        else
            return *static_cast<F*>(s->heap);
    }
    static void* Address(T& message) { return const_cast<void*>(static_cast<const void*>(&message)); }

    template <class F>
    static R InvokeAs(const void* storage, void* message, const MessageOwner& owner) {
        F& f = Target<F>(storage);
        T& typed = *static_cast<T*>(message);
        if constexpr (std::is_invocable_r_v<R, F&, const std::shared_ptr<T>&>) {
            const std::shared_ptr<T> shared(owner.Get(), &typed);
            if constexpr (std::is_void_v<R>)
                std::invoke(f, shared);
            else
                return std::invoke(f, shared);
        } else {
            if constexpr (std::is_void_v<R>)
                std::invoke(f, typed);
            else
                return std::invoke(f, typed);
        }
    }

    // Copy builds `self` from `other`; Move builds `self` from `other` and destroys `other`'s
    // callable; Destroy destroys `self`'s.
    template <class F>
    static void Manage(Operation op, Storage* self, Storage* other) {
        if constexpr (IsLocal<F>) {
            switch (op) {
                case Operation::Copy:
                    ::new (static_cast<void*>(self->local)) F(Target<F>(other));
                    break;
                case Operation::Move:
                    ::new (static_cast<void*>(self->local)) F(std::move(Target<F>(other)));
                    Target<F>(other).~F();
                    break;
                case Operation::Destroy:
                    Target<F>(self).~F();
                    break;
            }
        } else {
            switch (op) {
                case Operation::Copy:
                    self->heap = new F(Target<F>(other));
                    break;
                case Operation::Move:
                    self->heap = other->heap;
                    break;
                case Operation::Destroy:
                    delete static_cast<F*>(self->heap);
                    break;
            }
        }
    }

    void Check() const {
        if (!invoke_) throw std::bad_function_call();
    }
    void Take(MessageCallable& other) noexcept {
        if (!other.invoke_) return;
        other.manage_(Operation::Move, &storage_, &other.storage_);
        manage_ = std::exchange(other.manage_, nullptr);
        invoke_ = std::exchange(other.invoke_, nullptr);
    }
    void Reset() noexcept {
        if (!invoke_) return;
        manage_(Operation::Destroy, &storage_, nullptr);
        manage_ = nullptr;
        invoke_ = nullptr;
    }

    mutable Storage storage_;
    Manager manage_ = nullptr;
    typename ErasedCall<R>::Invoke invoke_ = nullptr;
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

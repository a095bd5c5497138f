// The marker base of every message the bus carries, and the way a message class names its
// direct bases so that a send can be offered to subscribers of any of them.
//
// C++ keeps no run-time list of base classes, so each message class states its own:
//
//   class Message : public Orv::EventBus::IEventMessage {
//   public:
//       using EventBases = Orv::EventBus::Bases<Message>;          // straight from IEventMessage
//   };
//   class LevelMessage : public Message {
//   public:
//       using EventBases = Orv::EventBus::Bases<LevelMessage, Message>;
//   };
//
// The first argument is the class itself. That is what lets the compiler refuse a class that
// forgot the declaration and silently inherited its parent's: the bus would otherwise never
// offer it to subscribers of the parent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace Orv::EventBus {

class IEventMessage {
  public:
    virtual ~IEventMessage() = default;

  protected:
    IEventMessage() = default;
    IEventMessage(const IEventMessage&) = default;
    IEventMessage& operator=(const IEventMessage&) = default;
};

template <class Self, class... DirectBases>
struct Bases {
    using Type = Self;
};

template <class T>
concept EventMessage = std::is_class_v<T> && std::is_convertible_v<T*, IEventMessage*>;

namespace Detail {

// A message type's identity for matching a send to its subscriptions: a small number handed out
// on first use, so that a bus finds what it worked out for a sent type by indexing a table (a
// std::type_index compares names, which costs a string comparison for every pair that differ).
std::uint32_t NextTypeIndex();
template <class T>
std::uint32_t TypeIndexOf() {
    static const std::uint32_t index = NextTypeIndex();
    return index;
}

template <class T>
concept DeclaresBases = requires {
    typename T::EventBases::Type;
};

template <class T>
struct DeclaredBases {
    using type = Bases<T>;
};
template <DeclaresBases T>
struct DeclaredBases<T> {
    using type = typename T::EventBases;
};

template <class T>
struct ClosureOf;

template <class B>
struct Expand;

// The identities of a class and of every base it declares, transitively. IEventMessage adds
// nothing here; the type set below appends it once. Duplicates from diamonds are harmless.
template <class Self, class... Direct>
struct Expand<Bases<Self, Direct...>> {
    static_assert((... && (std::is_base_of_v<Direct, Self> && !std::is_same_v<Direct, Self>)),
                  "EventBases may only list real base classes of the message");
    static_assert((... && EventMessage<Direct>), "EventBases may only list message types (IEventMessage)");
    static constexpr std::size_t Size = 1 + (0 + ... + ClosureOf<Direct>::Size);
    static const std::type_info** Fill(const std::type_info** out) {
        *out++ = &typeid(Self);
        ((out = ClosureOf<Direct>::Fill(out)), ...);
        return out;
    }
    static std::uint32_t* FillIndices(std::uint32_t* out) {
        *out++ = TypeIndexOf<Self>();
        ((out = ClosureOf<Direct>::FillIndices(out)), ...);
        return out;
    }
    // The addresses of the Self, Direct... subobjects of *p, in the order of FillIndices.
    static void** FillSubobjects(Self* p, void** out) {
        *out++ = p;
        ((out = ClosureOf<Direct>::FillSubobjects(static_cast<Direct*>(p), out)), ...);
        return out;
    }
};

template <>
struct ClosureOf<IEventMessage> {
    static constexpr std::size_t Size = 0;
    static const std::type_info** Fill(const std::type_info** out) { return out; }
    static std::uint32_t* FillIndices(std::uint32_t* out) { return out; }
    static void** FillSubobjects(IEventMessage*, void** out) { return out; }
};

template <class T>
struct ClosureOf {
    static_assert(
        DeclaresBases<T>,
        "message class must declare `using EventBases = Orv::EventBus::Bases<ThisClass, DirectBases...>;`");
    static_assert(!DeclaresBases<T> || std::is_same_v<typename DeclaredBases<T>::type::Type, T>,
                  "message class inherits its parent's EventBases: declare "
                  "`using EventBases = Orv::EventBus::Bases<ThisClass, DirectBases...>;`");
    using Declared = Expand<typename DeclaredBases<T>::type>;
    static constexpr std::size_t Size = Declared::Size;
    static const std::type_info** Fill(const std::type_info** out) { return Declared::Fill(out); }
    static std::uint32_t* FillIndices(std::uint32_t* out) { return Declared::FillIndices(out); }
    static void** FillSubobjects(T* p, void** out) { return Declared::FillSubobjects(p, out); }
};

template <EventMessage T>
struct TypeSet {
    static constexpr std::size_t Size = ClosureOf<T>::Size + 1;

    static const std::array<const std::type_info*, Size>& Get() {
        static const std::array<const std::type_info*, Size> ids = [] {
            std::array<const std::type_info*, Size> a{};
            ClosureOf<T>::Fill(a.data());
            a[Size - 1] = &typeid(IEventMessage);
            return a;
        }();
        return ids;
    }

    // The same types as type indices. A diamond lists a base twice; the first place counts.
    static const std::array<std::uint32_t, Size>& Indices() {
        static const std::array<std::uint32_t, Size> indices = [] {
            std::array<std::uint32_t, Size> a{};
            ClosureOf<T>::FillIndices(a.data());
            a[Size - 1] = TypeIndexOf<IEventMessage>();
            return a;
        }();
        return indices;
    }

    // The subobjects of *message that the types of Get() name, in the same order.
    static void Subobjects(T* message, std::array<void*, Size>& out) {
        ClosureOf<T>::FillSubobjects(message, out.data());
        out[Size - 1] = static_cast<IEventMessage*>(message);
    }
};

}  // namespace Detail

// True when a subscription made for `subscribed` is to be offered a message sent as T: T itself,
// or one of its declared bases, or IEventMessage.
template <EventMessage T>
bool IsSameOrBaseOf(std::type_index subscribed) {
    for (const std::type_info* id : Detail::TypeSet<T>::Get())
        if (subscribed == std::type_index(*id)) return true;
    return false;
}

}  // namespace Orv::EventBus

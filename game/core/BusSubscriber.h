// Bus subscriptions that end with the component that made them.
//
// The bus outlives the main menu and level scenes, whose components are destroyed when those
// scenes unload. A subscription left behind would call into a freed component at the next
// message. So components subscribe through BusSubscriber (as their base) or keep a
// BusSubscriptions member (when they already derive from another component base such as
// SceneSingleton): the subscriptions are removed in OnDestroy, and at the latest when the
// component itself is freed.
//
//   class WinScreen : public BusSubscriber {
//       void Awake() override { Subscribe<LevelComplete>([this](LevelComplete& m) { Show(m); }); }
//   };
#pragma once

#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/core/EventBus.h"
#include "game/core/SubscriptionReceipt.h"

class BusSubscriptions {
  public:
    BusSubscriptions() = default;
    BusSubscriptions(const BusSubscriptions&) = delete;
    BusSubscriptions& operator=(const BusSubscriptions&) = delete;
    ~BusSubscriptions();

    // Subscribes through the scene EventBus (EventBus::Instance, so a missing bus fails the same
    // way) and remembers the receipt together with the bus it belongs to.
    template <std::derived_from<Message> TEventMessage>
    SubscriptionReceipt Subscribe(EventBus::EventMessageHandler<TEventMessage> handler,
                                  EventBus::DeliveryConditionPredicate<TEventMessage> filter = {}) {
        EventBus& bus = EventBus::Instance();
        SubscriptionReceipt receipt(
            bus.Bus().Subscribe<TEventMessage>(std::move(handler), std::move(filter)));
        entries_.push_back({Engine::Ref<EventBus>(&bus), receipt});
        return receipt;
    }

    // Removes every remembered subscription from its bus; a bus already gone took them with it.
    void UnsubscribeAll();
    std::size_t Count() const { return entries_.size(); }

  private:
    struct Entry {
        Engine::Ref<EventBus> bus;
        SubscriptionReceipt receipt;
    };
    std::vector<Entry> entries_;
};

class BusSubscriber : public Engine::Component {
  public:
    // Derived classes that override OnDestroy should call this one; if they do not, the
    // subscriptions still go when the component is freed.
    void OnDestroy() override;

  protected:
    template <std::derived_from<Message> TEventMessage>
    SubscriptionReceipt Subscribe(EventBus::EventMessageHandler<TEventMessage> handler,
                                  EventBus::DeliveryConditionPredicate<TEventMessage> filter = {}) {
        return subscriptions_.Subscribe<TEventMessage>(std::move(handler), std::move(filter));
    }
    BusSubscriptions& Subscriptions() { return subscriptions_; }

  private:
    BusSubscriptions subscriptions_;
};

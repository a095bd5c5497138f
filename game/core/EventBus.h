// EventBus: the scene component that owns the game's one message bus and gives every component
// class-wide access to it. It sits in the core scene; reloading that scene discards the bus with
// every subscription on it, and the next use finds the new one.
//
//   EventBus::Subscribe<LevelLoaded>([this](LevelLoaded& m) { StartGame(m); });
//   auto sent = EventBus::Send(std::make_shared<LevelComplete>(...));  // the same object back
//
// A send is offered to subscriptions of the type it names and of that type's bases, so a
// subscription to Message sees every message. Components that can be destroyed while the bus
// lives on should subscribe through BusSubscriber, which removes their subscriptions with them.
#pragma once

#include <concepts>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/core/Message.h"
#include "game/core/SubscriptionReceipt.h"
#include "libs/Orv.EventBus/EventBus.h"

class EventBus : public Engine::Component {
  public:
    template <class T>
    using EventMessageHandler = Orv::EventBus::EventMessageHandler<T>;
    template <class T>
    using DeliveryConditionPredicate = Orv::EventBus::DeliveryConditionPredicate<T>;

    // The bus exists from construction, before any creation hook of the scene runs.
    EventBus();
    ~EventBus() override;

    // The EventBus among the active objects of the loaded scenes, found on first use and cached
    // until that one is destroyed. None: a missing-object error "EventBus was not found in scene".
    static EventBus& Instance();

    template <std::derived_from<Message> TEventMessage>
    static std::shared_ptr<TEventMessage> Send(std::shared_ptr<TEventMessage> message) {
        Instance().eventBus->Send<TEventMessage>(message);
        return message;
    }

    template <std::derived_from<Message> TEventMessage>
    static SubscriptionReceipt Subscribe(EventMessageHandler<TEventMessage> handler,
                                         DeliveryConditionPredicate<TEventMessage> filter = {}) {
        return SubscriptionReceipt(
            Instance().eventBus->Subscribe<TEventMessage>(std::move(handler), std::move(filter)));
    }

    static void Unsubscribe(const SubscriptionReceipt& receipt);

    // This component's own bus.
    Orv::EventBus::EventBus& Bus() { return *eventBus; }

  private:
    static Engine::Ref<EventBus> instance;
    std::unique_ptr<Orv::EventBus::EventBus> eventBus;
};

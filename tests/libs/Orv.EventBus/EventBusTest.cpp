#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "libs/Orv.EventBus/EventBus.h"

using Orv::EventBus::Bases;
using Orv::EventBus::EventBus;
using Orv::EventBus::IEventMessage;

namespace {

// A small hierarchy shaped like the game's: a root message, an abstract family, two members of
// it, an unrelated sibling, and one message that also implements a second message interface.
struct Msg : virtual IEventMessage {
    using EventBases = Bases<Msg>;
    int id = 0;
};
struct Family : Msg {
    using EventBases = Bases<Family, Msg>;
};
struct Loaded : Family {
    using EventBases = Bases<Loaded, Family>;
};
struct Failed : Family {
    using EventBases = Bases<Failed, Family>;
};
struct Other : Msg {
    using EventBases = Bases<Other, Msg>;
};
struct ITagged : virtual IEventMessage {
    using EventBases = Bases<ITagged>;
};
struct Tagged : Msg, ITagged {
    using EventBases = Bases<Tagged, Msg, ITagged>;
};

template <class T>
std::shared_ptr<T> Make(int id) {
    auto m = std::make_shared<T>();
    m->id = id;
    return m;
}

struct Journal {
    std::vector<std::string> lines;
    void Add(std::string s) { lines.push_back(std::move(s)); }
};

// Subscribes a recorder for each type of the hierarchy; each writes its type name.
void SubscribeAll(EventBus& bus, Journal& j) {
    bus.Subscribe<IEventMessage>([&](IEventMessage&) { j.Add("IEventMessage"); });
    bus.Subscribe<Msg>([&](Msg&) { j.Add("Msg"); });
    bus.Subscribe<Family>([&](Family&) { j.Add("Family"); });
    bus.Subscribe<Loaded>([&](Loaded&) { j.Add("Loaded"); });
    bus.Subscribe<Failed>([&](Failed&) { j.Add("Failed"); });
    bus.Subscribe<Other>([&](Other&) { j.Add("Other"); });
    bus.Subscribe<ITagged>([&](ITagged&) { j.Add("ITagged"); });
    bus.Subscribe<Tagged>([&](Tagged&) { j.Add("Tagged"); });
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(EventBusMatching, OffersTheNamedTypeAndItsBasesOnly) {
    struct Case {
        const char* what;
        void (*send)(EventBus&);
        Lines expected;
    };
    const Case cases[] = {
        {"Loaded as Loaded",
         [](EventBus& b) { b.Send<Loaded>(Make<Loaded>(1)); },
         {"IEventMessage", "Msg", "Family", "Loaded"}},
        {"Failed as Failed",
         [](EventBus& b) { b.Send<Failed>(Make<Failed>(1)); },
         {"IEventMessage", "Msg", "Family", "Failed"}},
        // The static type decides, not the object: a Loaded sent as a base reaches base subscribers.
        {"Loaded as Family",
         [](EventBus& b) { b.Send<Family>(Make<Loaded>(1)); },
         {"IEventMessage", "Msg", "Family"}},
        {"Loaded as Msg", [](EventBus& b) { b.Send<Msg>(Make<Loaded>(1)); }, {"IEventMessage", "Msg"}},
        {"Other as Other",
         [](EventBus& b) { b.Send<Other>(Make<Other>(1)); },
         {"IEventMessage", "Msg", "Other"}},
        {"Tagged, two bases",
         [](EventBus& b) { b.Send<Tagged>(Make<Tagged>(1)); },
         {"IEventMessage", "Msg", "ITagged", "Tagged"}},
        {"Tagged as ITagged",
         [](EventBus& b) { b.Send<ITagged>(std::make_shared<Tagged>()); },
         {"IEventMessage", "ITagged"}},
    };
    for (const Case& c : cases) {
        EventBus bus;
        Journal j;
        SubscribeAll(bus, j);
        c.send(bus);
        EXPECT_EQ(j.lines, c.expected) << c.what;
    }
}

TEST(EventBusMatching, DeducedSendUsesThePointersStaticType) {
    EventBus bus;
    Journal j;
    SubscribeAll(bus, j);
    std::shared_ptr<Msg> asBase = Make<Loaded>(1);
    bus.Send(asBase);
    EXPECT_EQ(j.lines, (Lines{"IEventMessage", "Msg"}));
}

TEST(EventBusDelivery, CallsInSubscriptionOrderAndTwiceForADoubleSubscription) {
    EventBus bus;
    Journal j;
    auto handler = [&](Msg& m) { j.Add("h" + std::to_string(m.id)); };
    bus.Subscribe<Msg>([&](Msg&) { j.Add("first"); });
    auto a = bus.Subscribe<Msg>(handler);
    bus.Subscribe<Msg>([&](Msg&) { j.Add("third"); });
    auto b = bus.Subscribe<Msg>(handler);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->EventMessageType(), b->EventMessageType());
    bus.Send(Make<Msg>(7));
    EXPECT_EQ(j.lines, (Lines{"first", "h7", "third", "h7"}));
}

TEST(EventBusDelivery, HandlerGetsTheSentObjectAndMayKeepIt) {
    EventBus bus;
    std::shared_ptr<Msg> kept;
    bus.Subscribe<Msg>([&](const std::shared_ptr<Msg>& m) { kept = m; });
    auto sent = Make<Loaded>(3);
    bus.Send<Loaded>(sent);
    EXPECT_EQ(kept.get(), static_cast<Msg*>(sent.get()));
    sent.reset();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->id, 3);
}

TEST(EventBusDelivery, SubscriptionMadeDuringDeliveryWaitsForTheNextMessage) {
    EventBus bus;
    Journal j;
    bool added = false;
    bus.Subscribe<Msg>([&](Msg& m) {
        j.Add("outer" + std::to_string(m.id));
        if (!added) {
            added = true;
            bus.Subscribe<Msg>([&](Msg& n) { j.Add("new" + std::to_string(n.id)); });
        }
    });
    bus.Send(Make<Msg>(1));
    EXPECT_EQ(j.lines, (Lines{"outer1"}));
    bus.Send(Make<Msg>(2));
    EXPECT_EQ(j.lines, (Lines{"outer1", "outer2", "new2"}));
}

TEST(EventBusDelivery, SubscriptionRemovedDuringDeliveryStillGetsTheCurrentMessage) {
    EventBus bus;
    Journal j;
    std::shared_ptr<Orv::EventBus::SubscriptionReceipt> later;
    bus.Subscribe<Msg>([&](Msg&) {
        j.Add("remover");
        bus.Unsubscribe(later);
    });
    later = bus.Subscribe<Msg>([&](Msg& m) { j.Add("later" + std::to_string(m.id)); });
    bus.Send(Make<Msg>(1));
    bus.Send(Make<Msg>(2));
    EXPECT_EQ(j.lines, (Lines{"remover", "later1", "remover"}));
    EXPECT_EQ(bus.SubscriptionCount(), 1u);
}

TEST(EventBusDelivery, NestedSendIsDeliveredCompletelyBeforeTheOuterGoesOn) {
    EventBus bus;
    Journal j;
    bus.Subscribe<Msg>([&](Msg& m) {
        j.Add("a" + std::to_string(m.id));
        if (m.id == 1) bus.Send(Make<Msg>(2));
    });
    bus.Subscribe<Msg>([&](Msg& m) { j.Add("b" + std::to_string(m.id)); });
    bus.Send(Make<Msg>(1));
    EXPECT_EQ(j.lines, (Lines{"a1", "a2", "b2", "b1"}));
}

TEST(EventBusDelivery, FalseFilterSkipsOnlyItsOwnHandler) {
    EventBus bus;
    Journal j;
    bus.Subscribe<Msg>([&](Msg&) { j.Add("a"); });
    bus.Subscribe<Msg>([&](Msg&) { j.Add("filtered"); },
                       [&](Msg& m) {
                           j.Add("filter" + std::to_string(m.id));
                           return m.id == 2;
                       });
    bus.Subscribe<Msg>([&](Msg&) { j.Add("c"); });
    bus.Send(Make<Msg>(1));
    bus.Send(Make<Msg>(2));
    EXPECT_EQ(j.lines, (Lines{"a", "filter1", "c", "a", "filter2", "filtered", "c"}));
}

TEST(EventBusDelivery, EmptyHandlerKeepsItsFilterRunning) {
    EventBus bus;
    int filterCalls = 0;
    bus.Subscribe<Msg>(nullptr, [&](Msg&) {
        ++filterCalls;
        return true;
    });
    std::function<void(const std::shared_ptr<Msg>&)> empty;
    bus.Subscribe<Msg>(empty, [&](const std::shared_ptr<Msg>&) {
        ++filterCalls;
        return true;
    });
    std::function<void(Msg&)> emptyByReference;
    bus.Subscribe<Msg>(emptyByReference, [&](Msg&) {
        ++filterCalls;
        return true;
    });
    bus.Subscribe<Msg>(nullptr, nullptr);
    bus.Send(Make<Msg>(1));
    EXPECT_EQ(filterCalls, 3);
    EXPECT_EQ(bus.SubscriptionCount(), 4u);
}

TEST(EventBusDelivery, EmptyMessageReachesNoHandlerAndNoFilter) {
    EventBus bus;
    int calls = 0;
    bus.Subscribe<Msg>([&](Msg&) { ++calls; },
                       [&](Msg&) {
                           ++calls;
                           return true;
                       });
    bus.Subscribe<IEventMessage>([&](IEventMessage&) { ++calls; });
    bus.Send<Msg>(nullptr);
    bus.Send(std::shared_ptr<Loaded>());
    EXPECT_EQ(calls, 0);
}

TEST(EventBusDelivery, FailingHandlerStopsThisDeliveryAndLeavesTheBusUsable) {
    EventBus bus;
    Journal j;
    bus.Subscribe<Msg>([&](Msg& m) { j.Add("a" + std::to_string(m.id)); });
    bus.Subscribe<Msg>([&](Msg& m) {
        if (m.id == 1) throw std::runtime_error("handler failed");
    });
    bus.Subscribe<Msg>([&](Msg& m) { j.Add("c" + std::to_string(m.id)); });
    EXPECT_THROW(bus.Send(Make<Msg>(1)), std::runtime_error);
    EXPECT_EQ(j.lines, (Lines{"a1"}));
    bus.Send(Make<Msg>(2));
    EXPECT_EQ(j.lines, (Lines{"a1", "a2", "c2"}));
    EXPECT_EQ(bus.SubscriptionCount(), 3u);
}

TEST(EventBusDelivery, FailingFilterPropagatesToo) {
    EventBus bus;
    int later = 0;
    bus.Subscribe<Msg>(nullptr, [](Msg&) -> bool { throw std::logic_error("filter failed"); });
    bus.Subscribe<Msg>([&](Msg&) { ++later; });
    EXPECT_THROW(bus.Send(Make<Msg>(1)), std::logic_error);
    EXPECT_EQ(later, 0);
}

TEST(EventBusReceipts, RemoveOnlyTheirOwnSubscription) {
    EventBus bus;
    Journal j;
    auto handler = [&](Msg&) { j.Add("h"); };
    auto first = bus.Subscribe<Msg>(handler);
    auto second = bus.Subscribe<Msg>(handler);
    bus.Unsubscribe(first);
    bus.Send(Make<Msg>(1));
    EXPECT_EQ(j.lines, (Lines{"h"}));
    // Unsubscribing again, with a receipt of another bus, or with none changes nothing.
    EventBus otherBus;
    auto foreign = otherBus.Subscribe<Msg>(handler);
    bus.Unsubscribe(first);
    bus.Unsubscribe(foreign);
    bus.Unsubscribe(nullptr);
    EXPECT_EQ(bus.SubscriptionCount(), 1u);
    bus.Unsubscribe(second);
    EXPECT_EQ(bus.SubscriptionCount(), 0u);
}

TEST(EventBusReceipts, HandlerMayUnsubscribeItselfDuringDelivery) {
    EventBus bus;
    int calls = 0;
    std::shared_ptr<Orv::EventBus::SubscriptionReceipt> self;
    self = bus.Subscribe<Msg>([&](Msg&) {
        ++calls;
        bus.Unsubscribe(self);
    });
    bus.Send(Make<Msg>(1));
    bus.Send(Make<Msg>(2));
    EXPECT_EQ(calls, 1);
}

TEST(EventBusLifetime, BusFreedByAHandlerFinishesTheDeliveryItStarted) {
    auto bus = std::make_unique<EventBus>();
    Journal j;
    bus->Subscribe<Msg>([&](Msg&) {
        j.Add("a");
        bus.reset();
    });
    bus->Subscribe<Msg>([&](Msg&) { j.Add("b"); });
    bus->Send(Make<Msg>(1));
    EXPECT_EQ(j.lines, (Lines{"a", "b"}));
}

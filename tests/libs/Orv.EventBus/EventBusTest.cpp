/*
 * Pins down how EventBus delivers a message: who is offered it, in what order, and what happens
 * when a handler changes subscriptions, sends again, throws or frees the bus meanwhile. The
 * message types form a small hierarchy described by their EventBases lists, and a send reaches the
 * subscribers of the static type it names and of that type's bases. Handlers mostly write lines to
 * a Journal, so one comparison checks both which of them ran and their order. The rule behind most
 * delivery tests is that a send works through the subscriptions as they stood when it began.
 */
#include <gtest/gtest.h>

#include <functional>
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
    // Set by Make. Handlers write it into their lines to tell messages apart, and some act on one
    // id only, which keeps nested sends from recursing without end.
    int id = 0;
};
// A list names the type itself, then its direct bases; further ones are found through the lists of
// those bases, as Loaded reaches Msg through Family. IEventMessage stands in no list, yet its
// subscribers are offered these messages too.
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
// The virtual base leaves Tagged with a single IEventMessage, although it inherits it through Msg
// and through ITagged. Without it the conversion to IEventMessage would be ambiguous and wouldn't
// compile.
struct ITagged : virtual IEventMessage {
    using EventBases = Bases<ITagged>;
};
struct Tagged : Msg, ITagged {
    using EventBases = Bases<Tagged, Msg, ITagged>;
};
// A diamond: Both reaches Msg through Left and through Right.
struct Left : virtual Msg {
    using EventBases = Bases<Left, Msg>;
};
struct Right : virtual Msg {
    using EventBases = Bases<Right, Msg>;
};
// Left and Right inherit Msg virtually, so there is one Msg inside and one id. Both lists lead to
// Msg, which is what lets the tests check that its subscribers aren't called twice.
struct Both : Left, Right {
    using EventBases = Bases<Both, Left, Right>;
};

// T needs an unambiguous id member. The pointer returned has the static type T, so a send that
// deduces its type goes by T.
template <class T>
std::shared_ptr<T> Make(int id) {
    auto m = std::make_shared<T>();
    m->id = id;
    return m;
}

// Handlers hold the journal by reference, so it has to outlive the last send that can reach them.
struct Journal {
    std::vector<std::string> lines;
    void Add(std::string s) { lines.push_back(std::move(s)); }
};

// Subscribes a recorder for each type of the hierarchy; each writes its type name.
void SubscribeAll(EventBus& bus, Journal& j) {
    // The order of these calls, bases before derived types, is the order in the expected lists of
    // the tests that use this helper. The receipts are dropped, which leaves the subscriptions in
    // force.
    bus.Subscribe<IEventMessage>([&](IEventMessage&) { j.Add("IEventMessage"); });
    bus.Subscribe<Msg>([&](Msg&) { j.Add("Msg"); });
    bus.Subscribe<Family>([&](Family&) { j.Add("Family"); });
    bus.Subscribe<Loaded>([&](Loaded&) { j.Add("Loaded"); });
    bus.Subscribe<Failed>([&](Failed&) { j.Add("Failed"); });
    bus.Subscribe<Other>([&](Other&) { j.Add("Other"); });
    bus.Subscribe<ITagged>([&](ITagged&) { j.Add("ITagged"); });
    bus.Subscribe<Tagged>([&](Tagged&) { j.Add("Tagged"); });
    bus.Subscribe<Left>([&](Left&) { j.Add("Left"); });
    bus.Subscribe<Right>([&](Right&) { j.Add("Right"); });
    bus.Subscribe<Both>([&](Both&) { j.Add("Both"); });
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
        // Msg is a base twice over, and still offered the message once.
        {"Both, a diamond",
         [](EventBus& b) { b.Send<Both>(Make<Both>(1)); },
         {"IEventMessage", "Msg", "Left", "Right", "Both"}},
    };
    for (const Case& c : cases) {
        // A new bus per case means that nothing an earlier send left behind can influence the
        // result.
        EventBus bus;
        Journal j;
        SubscribeAll(bus, j);
        c.send(bus);
        EXPECT_EQ(j.lines, c.expected) << c.what;
    }
}

// Subscriptions to the sent type and to its bases, made in any order, are offered the message in
// the order they were made.
TEST(EventBusMatching, MixedTypesAreOfferedInSubscriptionOrder) {
    EventBus bus;
    Journal j;
    bus.Subscribe<Loaded>([&](Loaded&) { j.Add("Loaded1"); });
    bus.Subscribe<Msg>([&](Msg&) { j.Add("Msg1"); });
    bus.Subscribe<Other>([&](Other&) { j.Add("Other1"); });
    bus.Subscribe<IEventMessage>([&](IEventMessage&) { j.Add("IEventMessage1"); });
    bus.Subscribe<Family>([&](Family&) { j.Add("Family1"); });
    bus.Subscribe<Loaded>([&](Loaded&) { j.Add("Loaded2"); });
    bus.Subscribe<Msg>([&](Msg&) { j.Add("Msg2"); });
    struct Case {
        void (*send)(EventBus&);
        Lines expected;
    };
    // A Loaded is offered to all but Other1. Nobody subscribed to Failed itself, so a Failed goes
    // to the same four handlers as a Family.
    const Case cases[] = {
        {[](EventBus& b) { b.Send(Make<Loaded>(1)); },
         {"Loaded1", "Msg1", "IEventMessage1", "Family1", "Loaded2", "Msg2"}},
        {[](EventBus& b) { b.Send(Make<Family>(1)); }, {"Msg1", "IEventMessage1", "Family1", "Msg2"}},
        {[](EventBus& b) { b.Send(Make<Other>(1)); }, {"Msg1", "Other1", "IEventMessage1", "Msg2"}},
        {[](EventBus& b) { b.Send(Make<Failed>(1)); }, {"Msg1", "IEventMessage1", "Family1", "Msg2"}},
    };
    // Twice over, so that the second round goes by what the first worked out.
    for (int round = 0; round < 2; ++round) {
        // Types alternate on one bus, so an order worked out for one sent type must not be used
        // for another.
        for (const Case& c : cases) {
            j.lines.clear();
            c.send(bus);
            EXPECT_EQ(j.lines, c.expected) << "round " << round << ", " << c.expected.front();
        }
    }
}

// With multiple inheritance the subobjects sit at different addresses; each handler gets the one
// of the type it subscribed to.
TEST(EventBusMatching, EachHandlerGetsTheMessageAsItsOwnType) {
    EventBus bus;
    // Plain addresses: once the type is gone, a reference that wasn't adjusted to the handler's
    // own base shows up as a different pointer.
    std::vector<const void*> seen;
    bus.Subscribe<ITagged>([&](ITagged& m) { seen.push_back(&m); });
    bus.Subscribe<IEventMessage>([&](IEventMessage& m) { seen.push_back(&m); });
    bus.Subscribe<Tagged>([&](Tagged& m) { seen.push_back(&m); });
    bus.Subscribe<Msg>([&](Msg& m) { seen.push_back(&m); });
    // The same type in the pointer form of a handler: the shared pointer has to be adjusted just
    // as the reference is.
    bus.Subscribe<Msg>([&](const std::shared_ptr<Msg>& m) { seen.push_back(m.get()); });
    auto tagged = Make<Tagged>(1);
    bus.Send(tagged);
    const std::vector<const void*> expected = {
        static_cast<ITagged*>(tagged.get()), static_cast<IEventMessage*>(tagged.get()), tagged.get(),
        static_cast<Msg*>(tagged.get()), static_cast<Msg*>(tagged.get())};
    ASSERT_NE(expected[0], expected[3]);  // the test means something only if these differ
    EXPECT_EQ(seen, expected);

    seen.clear();
    auto both = Make<Both>(1);
    bus.Send(both);
    // Msg appears twice because two handlers subscribed to it, by reference and by pointer, not
    // because the diamond leads there twice. The ITagged and Tagged handlers stay out.
    EXPECT_EQ(seen, (std::vector<const void*>{static_cast<IEventMessage*>(both.get()),
                                              static_cast<Msg*>(both.get()), static_cast<Msg*>(both.get())}));
}

TEST(EventBusMatching, DeducedSendUsesThePointersStaticType) {
    EventBus bus;
    Journal j;
    SubscribeAll(bus, j);
    // The object is still a Loaded, but the pointer says Msg, and that is the type Send deduces.
    // The Family and Loaded recorders therefore stay quiet.
    std::shared_ptr<Msg> asBase = Make<Loaded>(1);
    bus.Send(asBase);
    EXPECT_EQ(j.lines, (Lines{"IEventMessage", "Msg"}));
}

TEST(EventBusDelivery, CallsInSubscriptionOrderAndTwiceForADoubleSubscription) {
    EventBus bus;
    Journal j;
    auto handler = [&](Msg& m) { j.Add("h" + std::to_string(m.id)); };
    bus.Subscribe<Msg>([&](Msg&) { j.Add("first"); });
    // One callable subscribed twice makes two subscriptions, each with its own receipt and its own
    // place in the order, so h7 appears before and after "third".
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
    // With the sender's pointer gone, the message lives on only if the handler's copy shares
    // ownership of it.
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
        // Without this flag the second message would add another subscription. As it is, message 1
        // reaches only the outer handler, and message 2 reaches both.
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
        // The receipt is captured by reference because it is assigned only after this handler has
        // been subscribed. On the second message the same receipt is passed again, which changes
        // nothing.
        bus.Unsubscribe(later);
    });
    later = bus.Subscribe<Msg>([&](Msg& m) { j.Add("later" + std::to_string(m.id)); });
    bus.Send(Make<Msg>(1));
    bus.Send(Make<Msg>(2));
    // Message 1 still arrives at the removed handler, since its delivery began before the removal;
    // message 2 finds only the remover.
    EXPECT_EQ(j.lines, (Lines{"remover", "later1", "remover"}));
    EXPECT_EQ(bus.SubscriptionCount(), 1u);
}

TEST(EventBusDelivery, ChangesBetweenSendsReachTheNextSendOfEveryType) {
    EventBus bus;
    Journal j;
    bus.Subscribe<Msg>([&](Msg&) { j.Add("Msg"); });
    auto loaded = bus.Subscribe<Loaded>([&](Loaded&) { j.Add("Loaded"); });
    // Sending both types before the change matters: if the bus keeps an order per sent type, both
    // are now in place and both must be renewed afterwards.
    bus.Send(Make<Loaded>(1));
    bus.Send(Make<Family>(1));
    EXPECT_EQ(j.lines, (Lines{"Msg", "Loaded", "Msg"}));
    j.lines.clear();
    bus.Unsubscribe(loaded);
    bus.Subscribe<Family>([&](Family&) { j.Add("Family"); });
    bus.Send(Make<Loaded>(1));
    bus.Send(Make<Family>(1));
    // A change to one type shows in the sends of others: the new Family subscriber also gets the
    // Loaded, while the removed Loaded handler is gone.
    EXPECT_EQ(j.lines, (Lines{"Msg", "Family", "Msg", "Family"}));
}

// A handler for the base type changes subscriptions of the sent type and of other bases while a
// message is out: the message still goes to the list as it was when it was sent.
TEST(EventBusDelivery, ChangesDuringABaseTypeDeliveryWaitForTheNextMessage) {
    EventBus bus;
    Journal j;
    std::shared_ptr<Orv::EventBus::SubscriptionReceipt> laterLoaded, laterFamily;
    bus.Subscribe<Msg>([&](Msg& m) {
        j.Add("Msg" + std::to_string(m.id));
        // Only the first message makes changes, so the second shows their outcome undisturbed.
        if (m.id != 1) return;
        bus.Unsubscribe(laterLoaded);
        bus.Unsubscribe(laterFamily);
        bus.Subscribe<Loaded>([&](Loaded& n) { j.Add("newLoaded" + std::to_string(n.id)); });
        bus.Subscribe<IEventMessage>([&](IEventMessage&) { j.Add("newIEventMessage"); });
    });
    laterLoaded = bus.Subscribe<Loaded>([&](Loaded& m) { j.Add("Loaded" + std::to_string(m.id)); });
    laterFamily = bus.Subscribe<Family>([&](Family& m) { j.Add("Family" + std::to_string(m.id)); });
    bus.Send(Make<Loaded>(1));
    EXPECT_EQ(j.lines, (Lines{"Msg1", "Loaded1", "Family1"}));
    j.lines.clear();
    bus.Send(Make<Loaded>(2));
    EXPECT_EQ(j.lines, (Lines{"Msg2", "newLoaded2", "newIEventMessage"}));
    // Three were made, two removed and two added: 3 - 2 + 2 = 3.
    EXPECT_EQ(bus.SubscriptionCount(), 3u);
}

// The list changes during a delivery and a nested send follows: the nested message goes to the
// changed list, the outer one goes on with the list it started with.
TEST(EventBusDelivery, NestedSendAfterAChangeGoesToTheChangedList) {
    EventBus bus;
    Journal j;
    std::shared_ptr<Orv::EventBus::SubscriptionReceipt> c;
    bus.Subscribe<Msg>([&](Msg& m) {
        j.Add("a" + std::to_string(m.id));
        // Stops the nested message 2 from changing the list and sending once more.
        if (m.id != 1) return;
        bus.Unsubscribe(c);
        bus.Subscribe<Loaded>([&](Loaded& n) { j.Add("new" + std::to_string(n.id)); });
        bus.Send(Make<Loaded>(2));
    });
    bus.Subscribe<Loaded>([&](Loaded& m) { j.Add("b" + std::to_string(m.id)); });
    c = bus.Subscribe<Family>([&](Family& m) { j.Add("c" + std::to_string(m.id)); });
    bus.Send(Make<Loaded>(1));
    // Message 2 starts after the change, so it misses c and reaches the new handler: a2, b2, new2.
    // Message 1 then resumes on its older list, where c still stands and the new handler doesn't:
    // b1, c1.
    EXPECT_EQ(j.lines, (Lines{"a1", "a2", "b2", "new2", "b1", "c1"}));
    j.lines.clear();
    bus.Send(Make<Loaded>(3));
    EXPECT_EQ(j.lines, (Lines{"a3", "b3", "new3"}));
}

// A handler of a nested send changes the list: neither the nested message nor the outer one
// reaches the new subscription, and both still reach the removed one.
TEST(EventBusDelivery, ChangeDuringANestedSendWaitsForTheNextMessage) {
    EventBus bus;
    Journal j;
    std::shared_ptr<Orv::EventBus::SubscriptionReceipt> last;
    bus.Subscribe<Msg>([&](Msg& m) {
        j.Add("a" + std::to_string(m.id));
        // The nested message is a Family while the outer one is a Loaded, so two deliveries of
        // different sent types are open when the list changes.
        if (m.id == 1) bus.Send(Make<Family>(2));
    });
    bus.Subscribe<Family>([&](Family& m) {
        j.Add("b" + std::to_string(m.id));
        if (m.id != 2) return;
        // A Msg subscriber matches both open messages, so its absence from both shows that neither
        // delivery picks up the change.
        bus.Subscribe<Msg>([&](Msg& n) { j.Add("new" + std::to_string(n.id)); });
        bus.Unsubscribe(last);
    });
    last = bus.Subscribe<Msg>([&](Msg& m) { j.Add("last" + std::to_string(m.id)); });
    bus.Send(Make<Loaded>(1));
    // The change happens at b2, yet last2 and last1 follow and no "new" line does. Message 3 is
    // the first to see the new list.
    EXPECT_EQ(j.lines, (Lines{"a1", "a2", "b2", "last2", "b1", "last1"}));
    j.lines.clear();
    bus.Send(Make<Loaded>(3));
    EXPECT_EQ(j.lines, (Lines{"a3", "b3", "new3"}));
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
    // A nested send is carried out at once, not queued: a2 and b2 come between a1 and b1. So b
    // sees message 2 before message 1.
    EXPECT_EQ(j.lines, (Lines{"a1", "a2", "b2", "b1"}));
}

TEST(EventBusDelivery, FalseFilterSkipsOnlyItsOwnHandler) {
    EventBus bus;
    Journal j;
    bus.Subscribe<Msg>([&](Msg&) { j.Add("a"); });
    bus.Subscribe<Msg>([&](Msg&) { j.Add("filtered"); },
                       [&](Msg& m) {
                           // The line proves that the filter was asked even when it refuses:
                           // "filter1" stands without a "filtered" after it.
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
    // Calling an empty std::function throws std::bad_function_call, so the bus has to recognise an
    // empty handler in either form and skip it, while its filter still runs.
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
    // With neither handler nor filter the subscription does nothing on a send but still counts as
    // one.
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
                           // The filter counts as well, so a total of 0 shows that an empty
                           // message is dropped before filters are asked.
                           ++calls;
                           return true;
                       });
    bus.Subscribe<IEventMessage>([&](IEventMessage&) { ++calls; });
    bus.Send<Msg>(nullptr);
    // An empty pointer of a derived type has to be dropped too, though the subscribers here are
    // all for its bases.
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
    // The exception reaches the sender unchanged, and handlers after the failing one miss this
    // message, so there is no "c1".
    EXPECT_THROW(bus.Send(Make<Msg>(1)), std::runtime_error);
    EXPECT_EQ(j.lines, (Lines{"a1"}));
    bus.Send(Make<Msg>(2));
    EXPECT_EQ(j.lines, (Lines{"a1", "a2", "c2"}));
    // The failing handler isn't removed; it stays subscribed and simply doesn't throw for message
    // 2.
    EXPECT_EQ(bus.SubscriptionCount(), 3u);
}

TEST(EventBusDelivery, FailingFilterPropagatesToo) {
    EventBus bus;
    int later = 0;
    // The handler is empty, yet the filter is still asked, so its exception ends the delivery
    // before the next subscriber.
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
    // Removal goes by receipt, not by comparing callables, so the second subscription of the same
    // handler stays.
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
        // The receipt is captured by reference: it is still empty when the lambda is made and
        // filled once Subscribe returns, before any send. The subscription goes away here while
        // its own handler is still running.
        bus.Unsubscribe(self);
    });
    bus.Send(Make<Msg>(1));
    bus.Send(Make<Msg>(2));
    EXPECT_EQ(calls, 1);
}

TEST(EventBusHandlers, EveryFormOfCallableIsCalledWithTheMessage) {
    struct Counter {
        int* calls;
        void operator()(Msg& m) const { *calls += m.id; }
    };
    static int byPointer = 0;
    // A static is initialised once per process, so it is reset here to let the test be repeated in
    // the same run. It is static because a lambda turned into a function pointer can't capture.
    byPointer = 0;
    int calls = 0;
    EventBus bus;
    bus.Subscribe<Msg>(+[](Msg& m) { byPointer += m.id; });
    bus.Subscribe<Msg>(std::function<void(Msg&)>([&](Msg& m) { calls += m.id; }));
    bus.Subscribe<Msg>(std::function<void(const std::shared_ptr<Msg>&)>([&](auto& m) { calls += m->id; }));
    bus.Subscribe<Msg>(Counter{&calls});
    // The counter lives inside the handler: it adds 10 + 0 for the first message and -1 + 1 for
    // the second, so the state must survive between sends.
    bus.Subscribe<Msg>([&calls, seen = 0](const Msg& m) mutable { calls += m.id + seen++; });
    bus.Subscribe<Msg>([&](Msg&) { ++calls; }, std::function<bool(Msg&)>([](Msg& m) { return m.id > 0; }));
    bus.Send(Make<Msg>(10));
    EXPECT_EQ(byPointer, 10);
    // Four handlers add the id of 10, and the filtered one adds 1: 41 in total.
    EXPECT_EQ(calls, 10 + 10 + 10 + 10 + 1);
    bus.Send(Make<Msg>(-1));  // the mutable one has seen one message; the filter refuses this one
    EXPECT_EQ(byPointer, 9);
    // Three handlers add -1 each, the mutable one adds 0, and the filter keeps the last one from
    // running, which leaves 38.
    EXPECT_EQ(calls, 41 - 1 - 1 - 1 + (-1 + 1));

    Orv::EventBus::EventMessageHandler<Msg> empty;
    // Called directly, an empty handler throws as an empty std::function does; on the bus it is
    // skipped instead.
    EXPECT_THROW(empty(Make<Msg>(1)), std::bad_function_call);
}

// A handler is a value: a copy has its own callable and its own state, as a copied std::function.
TEST(EventBusHandlers, CopiesOfAHandlerKeepTheirOwnState) {
    EventBus bus;
    Journal j;
    Orv::EventBus::EventMessageHandler<Msg> counting = [&j, n = 0](Msg&) mutable {
        j.Add(std::to_string(++n));
    };
    // Copied before the first call, so both counters start at 0.
    auto copy = counting;
    bus.Subscribe<Msg>(counting);
    bus.Subscribe<Msg>(std::move(copy));
    bus.Send(Make<Msg>(1));
    bus.Send(Make<Msg>(1));
    // Shared state would have given 1, 2, 3, 4.
    EXPECT_EQ(j.lines, (Lines{"1", "1", "2", "2"}));
}

// What a handler or filter captures lives as long as its subscription, small captures and large
// ones alike, and a handler that removes itself may still use its captures afterwards.
TEST(EventBusLifetime, CapturesLiveUntilTheSubscriptionAndItsLastDeliveryAreGone) {
    EventBus bus;
    Journal j;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    const std::string large(200, 'x');  // too big to sit inside the handler object
    std::shared_ptr<Orv::EventBus::SubscriptionReceipt> small, big, self;
    // Handler and filter each capture their own copy of the token, so both have to be released
    // with the subscription.
    small = bus.Subscribe<Msg>([token](Msg&) { ++*token; }, [token](Msg&) { return *token >= 0; });
    big = bus.Subscribe<Msg>([token, large, &j](Msg&) { j.Add(large.substr(0, 3)); });
    // Takes the large string and the token by value but its receipt by reference, since the
    // receipt exists only after Subscribe returns. Both captured values are read after the
    // unsubscribe, so they must not be freed until the call is over.
    self = bus.Subscribe<Msg>([token, large, &j, &bus, &self](Msg&) {
        bus.Unsubscribe(self);
        j.Add(large.substr(0, 2) + std::to_string(*token));
    });
    // From here on only the captures keep the integer alive, so the weak pointer tells when the
    // last of them is gone.
    token.reset();
    bus.Send(Make<Msg>(1));
    // The first handler has already raised the token to 1, hence "xx1".
    EXPECT_EQ(j.lines, (Lines{"xxx", "xx1"}));
    EXPECT_FALSE(watch.expired());
    bus.Unsubscribe(small);
    bus.Unsubscribe(big);
    // The receipts are still held here, so they don't keep the captures alive. This also shows
    // that the self-removed handler was freed once its delivery had ended.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(bus.SubscriptionCount(), 0u);
}

TEST(EventBusLifetime, BusFreedByAHandlerFinishesTheDeliveryItStarted) {
    auto bus = std::make_unique<EventBus>();
    Journal j;
    bus->Subscribe<Msg>([&](Msg&) {
        j.Add("a");
        // Destroys the bus while its own Send is still running. From here the delivery can rely
        // only on what it holds itself, not on members of the bus.
        bus.reset();
    });
    bus->Subscribe<Msg>([&](Msg&) { j.Add("b"); });
    bus->Send(Make<Msg>(1));
    // The second handler still runs, so the list in use and its handlers outlive the bus until the
    // delivery is done.
    EXPECT_EQ(j.lines, (Lines{"a", "b"}));
}

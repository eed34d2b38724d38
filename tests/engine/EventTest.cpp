#include "engine/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace engine;

TEST(Event, RaiseCallsHandlersInOrderAndRemoveById) {
    Event<int> e;
    std::vector<int> seen;
    EXPECT_FALSE(e.hasSubscribers());
    e.raise(0);  // no subscribers: nothing happens
    auto a = e.add([&](int v) { seen.push_back(v); });
    e.add([&](int v) { seen.push_back(v * 10); });
    e.raise(2);
    EXPECT_EQ(seen, (std::vector<int>{2, 20}));
    EXPECT_TRUE(e.remove(a));
    EXPECT_FALSE(e.remove(a));
    e.raise(3);
    EXPECT_EQ(seen, (std::vector<int>{2, 20, 30}));
}

TEST(Event, HandlersEditingTheListDuringARaise) {
    Event<> e;
    std::vector<char> calls;
    ConnectionId second = 0, self = 0;
    self = e.add([&] {
        calls.push_back('a');
        e.remove(self);                                // removing itself
        e.remove(second);                              // removing one later in this raise: not called
        e.add([&] { calls.push_back('n'); });         // added now: first called next raise
    });
    second = e.add([&] { calls.push_back('b'); });
    e.add([&] { calls.push_back('c'); });
    e.raise();
    EXPECT_EQ(calls, (std::vector<char>{'a', 'c'}));
    calls.clear();
    e.raise();
    EXPECT_EQ(calls, (std::vector<char>{'c', 'n'}));
}

TEST(Event, HandlerMayDestroyTheEventOwner) {
    struct Owner {
        Event<> changed;
    };
    auto owner = std::make_unique<Owner>();
    int later = 0;
    owner->changed.add([&] { owner.reset(); });
    owner->changed.add([&] { ++later; });
    owner->changed.raise();
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(later, 1);  // the snapshot outlives the event
}

TEST(Event, ScopedConnectionDisconnectsAndOutlivesItsEvent) {
    auto e = std::make_unique<Event<int>>();
    int hits = 0;
    {
        ScopedConnection c(*e, [&](int) { ++hits; });
        e->raise(1);
        EXPECT_TRUE(c.connected());
    }
    e->raise(1);
    EXPECT_EQ(hits, 1);
    EXPECT_FALSE(e->hasSubscribers());

    ScopedConnection late(*e, [&](int) { ++hits; });
    e.reset();  // event gone first: disconnecting later is harmless
    late.disconnect();
    EXPECT_FALSE(late.connected());
}

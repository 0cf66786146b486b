/*
 * Tests the rules of an event's subscriber list. A handler is filed under an owner's address and a
 * name, and that pair decides whether a later Add is refused and which entry Remove drops. Invoke
 * runs handlers in subscription order over a snapshot, so a handler may change the list while it
 * runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"

using engine::Event;

namespace {

// Only the address of an Owner serves as key; the id is not read.
struct Owner {
    int id;
};

TEST(Event, AddingAPresentKeyNeitherDoublesNorReplaces) {
    Event<int> ev;
    Owner a{1};
    std::vector<std::string> calls;
    EXPECT_TRUE(ev.Add(&a, "OnHit", [&](int v) { calls.push_back("first " + std::to_string(v)); }));
    EXPECT_FALSE(ev.Add(&a, "OnHit", [&](int v) { calls.push_back("second " + std::to_string(v)); }));
    EXPECT_TRUE(ev.Add(&a, "OnOther", [&](int v) { calls.push_back("other " + std::to_string(v)); }));
    ev.Invoke(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 3", "other 3"}));
    EXPECT_EQ(ev.Count(), 2);
}

TEST(Event, HandlersChangedDuringInvocationTakeEffectNextTime) {
    Event<> ev;
    Owner a{1}, b{2}, c{3};
    std::vector<int> calls;
    ev.Add(&a, "A", [&] {
        calls.push_back(1);
        ev.Remove(&b, "B");
        ev.Add(&c, "C", [&] { calls.push_back(3); });
    });
    ev.Add(&b, "B", [&] { calls.push_back(2); });
    ev.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 2})) << "the snapshot still holds B and not yet C";
    calls.clear();
    ev.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

TEST(Event, RemoveOwnerDropsAllItsHandlersAndReferencesReachHandlers) {
    Event<int&> ev;
    Owner a{1}, b{2};
    ev.Add(&a, "Double", [](int& v) { v *= 2; });
    ev.Add(&b, "AddOne", [](int& v) { v += 1; });
    ev.Add(&a, "AddTen", [](int& v) { v += 10; });
    int v = 1;
    ev.Invoke(v);
    // 1 is doubled to 2, then 2 + 1 = 3, then 3 + 10 = 13.
    EXPECT_EQ(v, 13) << "handlers run in subscription order on the same value";
    EXPECT_EQ(ev.RemoveOwner(&a), 2);
    v = 1;
    ev.Invoke(v);
    EXPECT_EQ(v, 2);
    EXPECT_FALSE(ev.Remove(&a, "Double"));
    ev.Add(&a, "Double", [](int& x) { x *= 2; });
    v = 1;
    ev.Invoke(v);
    // AddOne now runs first: (1 + 1) * 2 = 4. Had Double kept its old place, the result would be 1
    // * 2 + 1 = 3.
    EXPECT_EQ(v, 4) << "re-added handlers go to the end";
}

}  // namespace

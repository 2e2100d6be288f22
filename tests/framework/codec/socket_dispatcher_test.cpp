/*
 * Tests the bus that passes received bytes to the handlers registered under a string code.
 * Listeners write their names into one journal, so its order shows who ran and when. The bus is a
 * process-wide singleton and handlers point at listeners on a test's stack, so the tests use codes
 * built from their own names and take their handlers off before they end. Several tests fix what
 * happens when handlers change the list, or throw, during a dispatch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/codec/SocketDispatcher.h"
#include "sdk/common/SocketDispatcher.h"

namespace {

using Handler = SocketDispatcher::OnActionHandler;

// A subscriber that records its calls in a shared journal and can act on the bus when called.
struct Listener {
    std::string name;
    // Points at the fixture's journal, shared by the listeners of a test so that their calls
    // appear in one sequence.
    std::vector<std::string>* journal;
    // Runs after the call is recorded, so a listener that throws or removes itself still shows up
    // in the journal.
    std::function<void()> onCall;
    // Keeps addresses and not contents, so a test can tell whether the handlers received the
    // caller's own array.
    std::vector<const std::uint8_t*> seen;

    void OnMessage(std::span<const std::uint8_t> buffer) {
        journal->push_back(name);
        seen.push_back(buffer.data());
        if (onCall) {
            onCall();
        }
    }
    // Makes a new handler on each call. Removal still works because handlers compare by object and
    // method. The handler holds this listener's address, so the listener must stay in place while
    // it is registered.
    Handler handler() { return Handler(this, &Listener::OnMessage); }
};

class SocketDispatcherTest : public ::testing::Test {
  protected:
    // Each test uses codes of its own on the process-wide bus.
    std::string Code(const char* suffix) const {
        return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               suffix;
    }
    Listener Make(const char* name) { return Listener{name, &journal, nullptr, {}}; }

    SocketDispatcher& bus = SocketDispatcher::Instance();
    std::vector<std::string> journal;
    const std::vector<std::uint8_t> bytes{1, 2, 3};
};

}  // namespace

TEST_F(SocketDispatcherTest, ACodeNobodyListensToIsIgnored) {
    EXPECT_NO_THROW(bus.Dispatch(Code(""), bytes));
    Listener a = Make("a");
    bus.RemoveEventListener(Code(""), a.handler());  // never added
    EXPECT_FALSE(bus.HasEventListener(Code("")));
}

TEST_F(SocketDispatcherTest, EveryHandlerGetsTheSameBytesInOrderAndEmptyOnesAreSkipped) {
    Listener a = Make("a");
    Listener b = Make("b");
    bus.AddEventListener(Code(""), a.handler());
    bus.AddEventListener(Code(""), Handler());
    bus.AddEventListener(Code(""), b.handler());
    // The same handler may be registered twice and then runs twice, at both places in the order.
    bus.AddEventListener(Code(""), a.handler());
    bus.Dispatch(Code(""), bytes);
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(a.seen, (std::vector<const std::uint8_t*>{bytes.data(), bytes.data()}));
    EXPECT_EQ(b.seen.front(), bytes.data()) << "the array is handed over, not copied";

    // Removes one registration only, the earliest: the list a, b, a becomes b, a, as the journal
    // below shows.
    bus.RemoveEventListener(Code(""), a.handler());  // a fresh handler of the same method
    journal.clear();
    bus.Dispatch(Code(""), bytes);
    EXPECT_EQ(journal, (std::vector<std::string>{"b", "a"}));

    // Removing an empty handler changes nothing, just as adding one registered nothing.
    bus.RemoveEventListener(Code(""), Handler());
    bus.RemoveEventListener(Code(""), b.handler());
    EXPECT_TRUE(bus.HasEventListener(Code("")));
    bus.RemoveEventListener(Code(""), a.handler());
    EXPECT_FALSE(bus.HasEventListener(Code(""))) << "an emptied code leaves the map";

    bus.AddEventListener(Code(""), b.handler());
    journal.clear();
    bus.Dispatch(Code(""), bytes);
    EXPECT_EQ(journal, (std::vector<std::string>{"b"}));
    bus.RemoveEventListener(Code(""), b.handler());
}

TEST_F(SocketDispatcherTest, DispatchFollowsTheLiveList) {
    Listener a = Make("a");
    Listener b = Make("b");
    Listener c = Make("c");
    Listener d = Make("d");
    // The walk goes by index over the live list. At index 0, a removes itself and b slides into
    // that place, so index 1 is now c and b is skipped. Then c appends d at index 2, which the
    // same walk still reaches.
    a.onCall = [&] { bus.RemoveEventListener(Code(""), a.handler()); };
    c.onCall = [&] { bus.AddEventListener(Code(""), d.handler()); };
    bus.AddEventListener(Code(""), a.handler());
    bus.AddEventListener(Code(""), b.handler());
    bus.AddEventListener(Code(""), c.handler());
    bus.Dispatch(Code(""), bytes);
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "c", "d"}))
        << "b moved into a's place; d, added during the dispatch, ran in it";
    // These listeners die with the test while the bus lives on, so their handlers have to go now.
    for (Listener* left : {&b, &c, &d}) {
        bus.RemoveEventListener(Code(""), left->handler());
    }
    EXPECT_FALSE(bus.HasEventListener(Code("")));

    // A handler that empties the list ends the walk; one added after that waits.
    Listener e = Make("e");
    Listener f = Make("f");
    // Removing e empties the list and ends the walk. Adding f straight afterwards starts a list
    // that this dispatch no longer looks at, so the journal holds only e.
    e.onCall = [&] {
        bus.RemoveEventListener(Code("2"), e.handler());
        bus.AddEventListener(Code("2"), f.handler());
    };
    bus.AddEventListener(Code("2"), e.handler());
    journal.clear();
    bus.Dispatch(Code("2"), bytes);
    EXPECT_EQ(journal, (std::vector<std::string>{"e"}));
    bus.RemoveEventListener(Code("2"), f.handler());
}

TEST_F(SocketDispatcherTest, TheEmptyCodeIsAnOrdinaryCode) {
    Listener a = Make("a");
    EXPECT_NO_THROW(bus.Dispatch("", bytes));
    // Unlike the other codes, "" does not carry the test's name, so a handler left here would be
    // seen by other users of the empty code.
    bus.AddEventListener("", a.handler());
    EXPECT_TRUE(bus.HasEventListener(""));
    bus.Dispatch("", bytes);
    EXPECT_EQ(journal, (std::vector<std::string>{"a"}));
    bus.RemoveEventListener("", a.handler());
    EXPECT_FALSE(bus.HasEventListener(""));
}

TEST_F(SocketDispatcherTest, AHandlersErrorEndsTheDispatchAndReachesTheCaller) {
    Listener a = Make("a");
    Listener b = Make("b");
    a.onCall = [] { throw std::runtime_error("bad message"); };
    bus.AddEventListener(Code(""), a.handler());
    bus.AddEventListener(Code(""), b.handler());
    // The exception passes through Dispatch unchanged and b is not called. The list itself
    // survives, so both handlers still need removing.
    EXPECT_THROW(bus.Dispatch(Code(""), bytes), std::runtime_error);
    EXPECT_EQ(journal, (std::vector<std::string>{"a"}));
    bus.RemoveEventListener(Code(""), a.handler());
    bus.RemoveEventListener(Code(""), b.handler());
}

TEST_F(SocketDispatcherTest, TheSdkBusHasHandlersOfItsOwn) {
    Listener a = Make("framework");
    Listener b = Make("sdk");
    SDK::Common::SocketDispatcher& sdkBus = SDK::Common::SocketDispatcher::Instance();
    bus.AddEventListener(Code(""), a.handler());
    sdkBus.AddEventListener(Code(""), b.handler());
    bus.Dispatch(Code(""), bytes);
    sdkBus.Dispatch(Code(""), bytes);
    EXPECT_EQ(journal, (std::vector<std::string>{"framework", "sdk"}));
    // b was added to the SDK bus only, so removing it here must leave a registered; the two buses
    // share no list.
    bus.RemoveEventListener(Code(""), b.handler());
    EXPECT_TRUE(bus.HasEventListener(Code("")));
    sdkBus.RemoveEventListener(Code(""), b.handler());
    EXPECT_FALSE(sdkBus.HasEventListener(Code("")));
    bus.RemoveEventListener(Code(""), a.handler());
}

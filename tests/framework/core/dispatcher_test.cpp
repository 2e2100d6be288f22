/*
 * Checks how the event buses register, call and remove handlers, above all when a handler changes
 * the bus while it is being dispatched. Listeners write their names into a shared journal, and
 * Raise clears it, dispatches "X" and returns what was written, so a test compares whole call
 * sequences. Most walk tests run twice, with handlers bound at run time and at compile time. Later
 * tests cover handler equality, key comparison, the shared instance of each concrete bus and the
 * event name constants.
 */
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/BattleDispatcher.h"
#include "framework/core/CommonDispatcher.h"
#include "framework/core/NetHttpEventDispatcher.h"
#include "framework/core/UIDispatcher.h"
#include "sdk/common/SDKEventDispatcher.h"

namespace {

// A battle bus that shows which keys it holds.
class ProbeBus : public BattleDispatcherBase<ProbeBus, std::any, std::string> {
  public:
    // Tells a key that was erased from one left with an empty list, which Dispatch alone could not
    // show.
    bool Holds(std::string_view key) const { return dic.contains(key); }
};

using Handler = ProbeBus::OnActionHandler;

// A subscriber that writes its name into a shared journal when called, then runs `then`.
class Listener {
  public:
    // The journal is kept by reference and must outlive the listener.
    Listener(std::string name, std::vector<std::string>& journal)
        : name_(std::move(name)), journal_(journal) {}

    // The name is written before `then` runs, so a call is on record even if `then` throws or
    // changes the bus.
    void OnEvent(std::any) {
        journal_.push_back(name_);
        if (then) {
            then();
        }
    }
    // The added mark tells this method's calls from those of OnEvent on the same listener.
    void OnOther(std::any) { journal_.push_back(name_ + "'"); }

    // Built anew on every call, as a subscriber does when it unsubscribes.
    Handler handler() {
        // Both forms name the same target and method; they differ in whether the method is fixed
        // as a template argument or passed as a value.
        return compileTimeBound ? Handler::Bind<&Listener::OnEvent>(this)
                                : Handler(this, &Listener::OnEvent);
    }

    std::function<void()> then;
    bool compileTimeBound = false;

  private:
    std::string name_;
    std::vector<std::string>& journal_;
};

// Add and Remove each build a new handler, so removal here works through handler equality and not
// through a stored copy.
class DispatchWalk : public ::testing::Test {
  protected:
    void Add(Listener& listener) { bus.AddEventListener("X", listener.handler()); }
    void Remove(Listener& listener) { bus.RemoveEventListener("X", listener.handler()); }
    std::vector<std::string> Raise() {
        journal.clear();
        bus.Dispatch("X");
        return journal;
    }

    using Calls = std::vector<std::string>;
    ProbeBus bus;
    Calls journal;
    Listener a{"A", journal}, b{"B", journal}, c{"C", journal}, d{"D", journal};
};

// The walk again with handlers bound at compile time, which the bus calls in runs of the same
// function: a change made by a call still shows at the next position.
class DispatchWalkOfRuns : public DispatchWalk, public ::testing::WithParamInterface<bool> {
  protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam may be used
    // here.
    DispatchWalkOfRuns() {
        for (Listener* listener : {&a, &b, &c, &d}) {
            listener->compileTimeBound = GetParam();
        }
    }
};
INSTANTIATE_TEST_SUITE_P(BoundAt, DispatchWalkOfRuns, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "CompileTime" : "RunTime"; });

// Dispatching or removing under an absent key does nothing, and removing a handler that was not
// registered leaves the others in place.
TEST_P(DispatchWalkOfRuns, UnknownKeysAreIgnored) {
    EXPECT_NO_THROW(bus.Dispatch("X"));
    EXPECT_NO_THROW(bus.RemoveEventListener("X", a.handler()));
    Add(a);
    Remove(b);
    EXPECT_EQ(Raise(), Calls({"A"}));
}

// The list is not a set: adding twice means two calls, and a removal takes out one entry. When the
// last entry goes, the key goes with it.
TEST_P(DispatchWalkOfRuns, DuplicatesAreCalledAndRemovedOneByOne) {
    Add(a);
    Add(a);
    EXPECT_EQ(Raise(), Calls({"A", "A"}));
    Remove(a);
    EXPECT_EQ(Raise(), Calls({"A"}));
    EXPECT_TRUE(bus.Holds("X"));
    Remove(a);
    EXPECT_FALSE(bus.Holds("X"));
    EXPECT_EQ(Raise(), Calls());
}

TEST_P(DispatchWalkOfRuns, RemovalsDuringTheWalkShiftTheRest) {
    a.then = [&] { Remove(a); };
    Add(a);
    Add(b);
    Add(c);
    // The walk goes by position. A removes itself at position 0, B slides into that place, and the
    // walk moves on to position 1, which now holds C. B is therefore skipped in this dispatch and
    // called in the next.
    EXPECT_EQ(Raise(), Calls({"A", "C"}));
    EXPECT_EQ(Raise(), Calls({"B", "C"}));

    // The list is now B, C. Removing C while B runs shortens it, so the walk must check the length
    // again before each position.
    b.then = [&] { Remove(c); };
    EXPECT_EQ(Raise(), Calls({"B"}));
}

// D is appended at position 2 while the walk is at position 0, so the walk still reaches it.
TEST_P(DispatchWalkOfRuns, HandlersAddedDuringTheWalkAreCalledInIt) {
    a.then = [&] {
        a.then = nullptr;
        Add(d);
    };
    Add(a);
    Add(b);
    EXPECT_EQ(Raise(), Calls({"A", "B", "D"}));
}

// Removing both handlers erases the key, which ends the running walk even though B was still to
// come. The 64 registrations of C go into a new list that this walk does not read; the next
// dispatch calls them all.
TEST_P(DispatchWalkOfRuns, AnEmptiedListEndsTheWalkAndANewListWaits) {
    a.then = [&] {
        a.then = nullptr;
        Remove(a);
        Remove(b);
        EXPECT_FALSE(bus.Holds("X"));
        // Enough to outgrow any list the walk might still be reading.
        for (int i = 0; i < 64; ++i) {
            Add(c);
        }
    };
    Add(a);
    Add(b);
    EXPECT_EQ(Raise(), Calls({"A"}));
    EXPECT_EQ(Raise(), Calls(64, "C"));
}

// The throw at B leaves C uncalled. Once B no longer throws, a further dispatch calls all three,
// so the failed walk leaves no state behind that would block the next.
TEST_P(DispatchWalkOfRuns, AnExceptionEndsTheDispatchAndReachesTheCaller) {
    b.then = [] { throw std::runtime_error("handler failed"); };
    Add(a);
    Add(b);
    Add(c);
    journal.clear();
    EXPECT_THROW(bus.Dispatch("X"), std::runtime_error);
    EXPECT_EQ(journal, Calls({"A", "B"}));

    b.then = nullptr;
    EXPECT_EQ(Raise(), Calls({"A", "B", "C"}));
}

TEST_F(DispatchWalk, ClearAllListenerDropsEveryKey) {
    Add(a);
    bus.AddEventListener("Y", b.handler());
    bus.ClearAllListener();
    EXPECT_FALSE(bus.Holds("X"));
    EXPECT_FALSE(bus.Holds("Y"));
    EXPECT_EQ(Raise(), Calls());
    bus.Dispatch("Y");
    EXPECT_EQ(journal, Calls());
}

// Clearing differs from removing handlers one by one: B is still called here, whereas removing A
// and B during the walk ends it after A.
TEST_P(DispatchWalkOfRuns, ClearingDuringTheWalkLetsItFinishTheListItTook) {
    a.then = [&] { bus.ClearAllListener(); };
    Add(a);
    Add(b);
    EXPECT_EQ(Raise(), Calls({"A", "B"}));
    EXPECT_EQ(Raise(), Calls());
}

// Handlers that the bus alone owns drop or move their own registration, then use their state.
TEST_F(DispatchWalk, ARunningHandlerOutlivesItsRegistration) {
    Handler kept;  // the subscriber's own copy, given up before the handler's work is done
    // Three ways for the running handler's stored copy to go away: clearing the bus, removing that
    // handler, and growing the list until its entries may be moved.
    const std::function<void()> drops[] = {
        [&] {
            kept = Handler();
            bus.ClearAllListener();
        },
        [&] {
            // The removal needs `kept` as the equal handler to look for, so it is emptied only
            // afterwards.
            bus.RemoveEventListener("Y", kept);
            kept = Handler();
        },
        [&] {
            kept = Handler();
            for (int i = 0; i < 64; ++i) {
                bus.AddEventListener("Y", Handler::FromCallable([](std::any) {}));
            }
        },
    };
    for (const auto& drop : drops) {
        bus.ClearAllListener();
        const std::string state = "lambda";
        // `state` is captured by value and lives inside the handler. Reading it after drop() works
        // only if the bus keeps the handler alive until the call returns.
        kept = Handler::FromCallable([this, &drop, state](std::any) {
            drop();
            journal.push_back(state);
        });
        bus.AddEventListener("Y", kept);
        journal.clear();
        bus.Dispatch("Y");
        EXPECT_EQ(journal, Calls({"lambda"}));
    }
}

// An explicit empty std::any must arrive as empty too, not wrapped inside a second std::any that
// would report a value.
TEST_F(DispatchWalk, DispatchWithoutArgumentPassesAnEmptyOne) {
    std::vector<std::any> received;
    bus.AddEventListener("X", Handler::FromCallable([&](std::any p) { received.push_back(p); }));
    bus.Dispatch("X");
    bus.Dispatch("X", std::any{});
    bus.Dispatch("X", 5);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_FALSE(received[0].has_value());
    EXPECT_FALSE(received[1].has_value());
    EXPECT_EQ(std::any_cast<int>(received[2]), 5);
}

// These two serve just as distinct addresses for the equality cases and are not dispatched.
void Counted(std::any) {}
void OtherCounted(std::any) {}

// Wrapping a capturing lambda makes a new identity each time, so two wraps of one lambda differ,
// while a copy of a wrap stays equal. To unsubscribe such a handler the subscriber must keep the
// wrapped handler itself. A lambda without captures turns into a function pointer, so wrapping it
// twice gives equal handlers.
TEST_F(DispatchWalk, HandlersAreEqualBySameTargetAndMethod) {
    int calls = 0;
    const auto counting = [&calls](std::any) { ++calls; };
    const auto noop = [](std::any) {};
    const auto lambda = Handler::FromCallable(counting);
    struct Case {
        const char* what;
        Handler registered;
        Handler removal;
        bool removes;
    };
    const Case cases[] = {
        {"built anew from the same target and method", a.handler(), a.handler(), true},
        {"same method of another target", a.handler(), b.handler(), false},
        {"another method of the same target", a.handler(), Handler(&a, &Listener::OnOther), false},
        {"the same free function", Handler(&Counted), Handler(&Counted), true},
        {"another free function", Handler(&Counted), Handler(&OtherCounted), false},
        {"a copy of a wrapped lambda", lambda, lambda, true},
        {"a fresh wrap of the same lambda", Handler::FromCallable(counting),
         Handler::FromCallable(counting), false},
        {"a lambda without captures, which is a free function", Handler::FromCallable(noop),
         Handler::FromCallable(noop), true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        bus.ClearAllListener();
        bus.AddEventListener("X", test.registered);
        bus.RemoveEventListener("X", test.removal);
        // One handler is registered, so the key disappears exactly when the removal matched it.
        EXPECT_EQ(bus.Holds("X"), !test.removes);
    }
}

// The refusal comes before any change: the existing list for "X" is intact, and no key is created
// for "Z".
TEST_F(DispatchWalk, EmptyHandlersAreRejected) {
    Add(a);
    EXPECT_THROW(bus.AddEventListener("X", Handler()), std::invalid_argument);
    EXPECT_THROW(bus.AddEventListener("Z", Handler()), std::invalid_argument);
    EXPECT_FALSE(bus.Holds("Z"));
    EXPECT_EQ(Raise(), Calls({"A"}));
}

// Names that differ only in their length, in a trailing NUL or in one byte anywhere (in the
// whole words a name is hashed by as well as in the tail) are different events.
TEST_F(DispatchWalk, NamesDifferingInOneByteAreDifferentEvents) {
    const std::string base = "Const_AddUIPanelEvent";
    // Names holding a NUL are built with an explicit length, since construction from a plain C
    // string would stop there. The cuts at 8 and 16 end on eight-byte boundaries; the base has 21
    // characters, two such blocks and a tail of five.
    std::vector<std::string> names = {"",
                                      std::string(1, '\0'),
                                      "a",
                                      std::string("a\0", 2),
                                      base.substr(0, 8),
                                      base.substr(0, 16),
                                      base};
    for (std::size_t i = 0; i < base.size(); ++i) {
        std::string changed = base;
        // Flipping the lowest bit changes one byte and keeps the length, so the names differ at
        // that position alone.
        changed[i] ^= 1;
        names.push_back(changed);
    }
    std::vector<Handler> handlers;
    for (const std::string& name : names) {
        handlers.push_back(Handler::FromCallable([&, name](std::any) { journal.push_back(name); }));
        bus.AddEventListener(name, handlers.back());
    }
    for (const std::string& name : names) {
        journal.clear();
        bus.Dispatch(name);
        // All names are registered by now, so a key confused with another would show up as an
        // extra or a wrong entry.
        EXPECT_EQ(journal, Calls({name}));
    }
}

// Every bus: one shared instance, and the same round trip with a text key and an argument.
template <class Bus>
class EveryBus : public ::testing::Test {};
using Buses = ::testing::Types<UIDispatcher, CommonDispatcher, BattleDispatcher,
                               NetHttpEventDispatcher, SDK::Common::SDKEventDispatcher>;
TYPED_TEST_SUITE(EveryBus, Buses);

// The argument must arrive with its type, since the cast to bool throws otherwise. The second
// dispatch comes after the removal, so `false` must not be received.
TYPED_TEST(EveryBus, SharesOneInstanceAndDeliversTheArgument) {
    TypeParam& bus = TypeParam::Instance();
    EXPECT_EQ(&bus, &TypeParam::Instance());

    std::vector<bool> received;
    const auto handler = TypeParam::OnActionHandler::FromCallable(
        [&](std::any shown) { received.push_back(std::any_cast<bool>(shown)); });
    bus.AddEventListener("AdShow", handler);
    bus.Dispatch("AdShow", true);
    bus.RemoveEventListener("AdShow", handler);
    bus.Dispatch("AdShow", false);
    EXPECT_EQ(received, std::vector<bool>({true}));
    bus.Dispose();
}

// The empty text is a key like any other; only a key that is absent is refused.
TYPED_TEST(EveryBus, TheEmptyTextIsAnOrdinaryKey) {
    TypeParam& bus = TypeParam::Instance();
    std::vector<std::string> heard;
    // Each call wraps a new lambda with captures, and such wraps are not equal. The handler for
    // the empty key is therefore kept in a variable, so that the same one can be removed.
    const auto record = [&](std::string what) {
        return TypeParam::OnActionHandler::FromCallable(
            [&heard, what](std::any) { heard.push_back(what); });
    };
    const auto empty = record("empty");
    // Nothing is registered under the empty text yet, so this is an ordinary dispatch to an absent
    // key and does nothing.
    EXPECT_NO_THROW(bus.Dispatch(""));
    bus.AddEventListener("", empty);
    bus.AddEventListener("X", record("X"));
    bus.Dispatch("");
    bus.Dispatch(std::string());
    EXPECT_EQ(heard, std::vector<std::string>({"empty", "empty"}));
    bus.RemoveEventListener("", empty);
    bus.Dispatch("");
    EXPECT_EQ(heard.size(), 2u);
}

TEST(EventNames, EachConstantIsItsOwnName) {
// The # operator turns the identifier itself into text, so a pair holds a constant's value next to
// the name it is declared under.
#define NAMED(bus, name) std::pair<std::string_view, std::string_view>(bus::name, #name)
    using SDK::Common::SDKEventDispatcher;
    const std::pair<std::string_view, std::string_view> names[] = {
        NAMED(UIDispatcher, Const_AddUIPanelEvent),
        NAMED(UIDispatcher, Const_ShowMessageEvent),
        NAMED(UIDispatcher, Const_DownLoadNoPageAsset),
        NAMED(UIDispatcher, UIPanelShow),
        NAMED(UIDispatcher, UIPanelClose),
        NAMED(SDKEventDispatcher, AdMgrInited),
        NAMED(SDKEventDispatcher, AdShow),
        NAMED(SDKEventDispatcher, ApplicationFocus),
        NAMED(SDKEventDispatcher, BannerLoaded),
        NAMED(SDKEventDispatcher, RewardLoaded),
        NAMED(SDKEventDispatcher, ClosedInsetAd),
        NAMED(SDKEventDispatcher, ClosedRewardAd),
        NAMED(SDKEventDispatcher, GMEnable),
        NAMED(SDKEventDispatcher, LOG_Enable),
        NAMED(SDKEventDispatcher, PauseAllAudio),
    };
#undef NAMED
    for (const auto& [value, name] : names) {
        EXPECT_EQ(value, name);
    }
}

}  // namespace

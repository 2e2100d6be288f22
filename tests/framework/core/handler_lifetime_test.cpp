#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/BattleDispatcherBase.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "sdk/common/SDKEventDispatcher.h"

namespace {

class LifetimeProbeBus : public BattleDispatcherBase<LifetimeProbeBus, std::any, std::string> {
  public:
    bool Holds(std::string_view key) const { return dic.contains(key); }
};
using Handler = LifetimeProbeBus::Handler;
using Calls = std::vector<std::string>;
constexpr double kFrame = 1.0 / 60;

// A component that hears events through a member function, a lambda capturing `this`, or a
// subscription it keeps.
class Hearer : public engine::Behaviour {
  public:
    void Hear(std::any) {
        journal->push_back(label);
        if (then) {
            then();
        }
    }
    Handler Member() { return Handler::Bind<&Hearer::Hear>(this); }
    Handler Lambda() {
        return Handler::FromCallable(*this, [this](std::any) { journal->push_back(label); });
    }

    Calls* journal = nullptr;
    std::string label;
    std::function<void()> then;
    ScopedSubscription subscription;
};

class HandlerLifetime : public ::testing::Test {
  protected:
    engine::Ref<Hearer> Make(std::string label) {
        auto hearer = engine::GameObject::Create(label)->AddComponent<Hearer>();
        hearer->journal = &journal;
        hearer->label = std::move(label);
        return hearer;
    }
    Calls Raise() {
        journal.clear();
        bus.Dispatch("X");
        return journal;
    }
    Handler Other(std::string label) {
        return Handler::FromCallable(
            [this, label = std::move(label)](std::any) { journal.push_back(label); });
    }

    engine::Engine engine;
    engine::ScopedLogCapture log;
    LifetimeProbeBus bus;
    Calls journal;
};

// A destroyed target never reaches the raiser: it is passed over, logged once, and gone after
// the dispatch, while the handlers before and after it run.
TEST_F(HandlerLifetime, AGoneTargetIsPassedOverLoggedOnceAndDropped) {
    struct Case {
        const char* what;
        Handler (Hearer::*handler)();
    };
    const Case cases[] = {
        {"a member function bound at compile time", &Hearer::Member},
        {"a lambda capturing this, owned by the component", &Hearer::Lambda},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        bus.ClearAllListener();
        log.sink().Clear();
        auto gone = Make("gone");
        bus.AddEventListener("X", Other("before"));
        bus.AddEventListener("X", ((*gone).*test.handler)());
        bus.AddEventListener("X", Other("after"));
        EXPECT_EQ(Raise(), Calls({"before", "gone", "after"}));

        engine::DestroyImmediate(engine::Ref<engine::GameObject>(&gone->gameObject()));
        engine.Step(kFrame);  // frees the component's memory
        EXPECT_EQ(Raise(), Calls({"before", "after"}));
        EXPECT_EQ(log.Count("A handler of event \"X\" was passed over"), 1u);
        EXPECT_EQ(Raise(), Calls({"before", "after"}));
        EXPECT_EQ(log.Count("was passed over"), 1u);
    }
}

// Dropping happens when the last walk of the list ends, so positions stay as the walks see them.
TEST_F(HandlerLifetime, AGoneTargetStaysInPlaceUntilTheOutermostWalkEnds) {
    auto first = Make("first");
    auto destroyer = Handler::FromCallable([&](std::any) {
        journal.push_back("destroyer");
        if (first) {
            engine::DestroyImmediate(engine::Ref<engine::GameObject>(&first->gameObject()));
            bus.Dispatch("X");  // a nested walk of the same list, which passes over first
        }
    });
    bus.AddEventListener("X", first->Member());
    bus.AddEventListener("X", destroyer);
    bus.AddEventListener("X", Other("after"));
    // Had the nested walk dropped first, the outer walk would miss after.
    EXPECT_EQ(Raise(), Calls({"first", "destroyer", "destroyer", "after", "after"}));
    EXPECT_EQ(log.Count("was passed over"), 1u);
    bus.RemoveEventListener("X", destroyer);
    EXPECT_EQ(Raise(), Calls({"after"}));
}

// Handlers of one compile-time bound function run one after another without their targets
// looked at each time; a target destroyed before the dispatch or by an earlier handler of the
// same function is still passed over in its place.
TEST_F(HandlerLifetime, AGoneTargetAmongHandlersOfOneFunctionIsPassedOverInPlace) {
    const Calls expected = {"first", "second", "fourth"};
    for (const bool destroyedByFirst : {false, true}) {
        SCOPED_TRACE(destroyedByFirst ? "destroyed by the first handler" : "destroyed before");
        bus.ClearAllListener();
        log.sink().Clear();
        std::vector<engine::Ref<Hearer>> hearers;
        for (const char* label : {"first", "second", "third", "fourth"}) {
            hearers.push_back(Make(label));
            bus.AddEventListener("X", hearers.back()->Member());
        }
        const auto destroyThird = [third = hearers[2]] {
            if (third) {
                engine::DestroyImmediate(engine::Ref<engine::GameObject>(&third->gameObject()));
            }
        };
        if (destroyedByFirst) {
            hearers[0]->then = destroyThird;
        } else {
            destroyThird();
        }
        EXPECT_EQ(Raise(), expected);
        EXPECT_EQ(Raise(), expected);
        EXPECT_EQ(log.Count("was passed over"), 1u);
        hearers[0]->then = nullptr;
    }
}

TEST_F(HandlerLifetime, AListOfGoneTargetsLeavesWithItsKey) {
    auto gone = Make("gone");
    bus.AddEventListener("X", gone->Member());
    bus.AddEventListener("X", gone->Lambda());
    engine::DestroyImmediate(engine::Ref<engine::GameObject>(&gone->gameObject()));
    EXPECT_NO_THROW(bus.Dispatch("X"));
    EXPECT_FALSE(bus.Holds("X"));
}

// Called outside a bus, a delegate of a destroyed target still fails loudly.
TEST_F(HandlerLifetime, CallingAGoneTargetDirectlyThrows) {
    auto gone = Make("gone");
    const Handler handlers[] = {gone->Member(), gone->Lambda()};
    engine::DestroyImmediate(engine::Ref<engine::GameObject>(&gone->gameObject()));
    for (const Handler& handler : handlers) {
        EXPECT_TRUE(handler.TargetGone());
        EXPECT_THROW(handler(std::any()), engine::MissingReferenceError);
    }
}

TEST_F(HandlerLifetime, ASubscriptionEndsWithItsOwner) {
    auto hearer = Make("kept");
    hearer->subscription = bus.Subscribe("X", hearer->Member());
    EXPECT_EQ(Raise(), Calls({"kept"}));
    engine::DestroyImmediate(engine::Ref<engine::GameObject>(&hearer->gameObject()));
    engine.Step(kFrame);  // frees the component, and with it its subscription
    EXPECT_FALSE(bus.Holds("X"));
    EXPECT_EQ(Raise(), Calls());
    EXPECT_EQ(log.Count("was passed over"), 0u);
}

TEST_F(HandlerLifetime, ASubscriptionRemovesOnlyItsOwnRegistrationOnce) {
    auto hearer = Make("A");
    ScopedSubscription first = bus.Subscribe("X", hearer->Member());
    bus.AddEventListener("X", hearer->Member());
    ScopedSubscription moved = std::move(first);
    EXPECT_FALSE(first);
    first.Reset();  // moved from: removes nothing
    EXPECT_EQ(Raise(), Calls({"A", "A"}));
    moved.Reset();
    EXPECT_FALSE(moved);
    EXPECT_EQ(Raise(), Calls({"A"}));
    moved.Reset();
    EXPECT_EQ(Raise(), Calls({"A"}));

    // Assigning over a live subscription ends it.
    ScopedSubscription lambda =
        bus.Subscribe("X", *hearer, [&](std::any) { journal.push_back("lambda"); });
    EXPECT_EQ(Raise(), Calls({"A", "lambda"}));
    lambda = bus.Subscribe("X", Other("other"));
    EXPECT_EQ(Raise(), Calls({"A", "other"}));
}

// The owner went first and its handler was dropped: a later object at the same place may
// register an equal handler, which the old subscription must leave alone.
TEST_F(HandlerLifetime, ASubscriptionOutlivingItsOwnerRemovesNothing) {
    auto gone = Make("gone");
    ScopedSubscription outliving = bus.Subscribe("X", gone->Member());
    bus.AddEventListener("X", Other("other"));
    engine::DestroyImmediate(engine::Ref<engine::GameObject>(&gone->gameObject()));
    EXPECT_EQ(Raise(), Calls({"other"}));
    outliving.Reset();
    EXPECT_EQ(Raise(), Calls({"other"}));
}

TEST_F(HandlerLifetime, ASubscriptionOutlivingItsBusDoesNothing) {
    ScopedSubscription outliving;
    {
        LifetimeProbeBus shortLived;
        outliving = shortLived.Subscribe("X", Other("other"));
    }
    EXPECT_NO_THROW(outliving.Reset());
}

TEST_F(HandlerLifetime, TheSdkBusPassesOverGoneTargetsToo) {
    auto& sdk = SDK::Common::SDKEventDispatcher::Instance();
    auto gone = Make("gone");
    std::vector<bool> shown;
    ScopedSubscription kept =
        sdk.Subscribe(SDK::Common::SDKEventDispatcher::AdShow,
                      SDK::Common::SDKEventDispatcher::OnActionHandler::FromCallable(
                          [&](bool value) { shown.push_back(value); }));
    ScopedSubscription owned = sdk.Subscribe(SDK::Common::SDKEventDispatcher::AdShow, *gone,
                                             [&](std::any) { shown.push_back(false); });
    engine::DestroyImmediate(engine::Ref<engine::GameObject>(&gone->gameObject()));
    EXPECT_NO_THROW(sdk.Dispatch(SDK::Common::SDKEventDispatcher::AdShow, true));
    EXPECT_EQ(shown, std::vector<bool>({true}));
}

}  // namespace

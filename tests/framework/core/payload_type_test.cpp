/*
 * Checks how a bus hands a std::any payload to handlers that take the any itself or a concrete
 * type, and what error leaves the dispatch when the types do not fit. Tests register handlers,
 * dispatch a value, then read either the values the handlers recorded or the text of the caught
 * error. The later tests also cover how the event is named for number and text keys, and when one
 * dispatch runs inside another.
 */
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/CommonDispatcher.h"
#include "framework/core/NetHttpEventDispatcher.h"

namespace {

using Handler = CommonDispatcher::Handler;

// Handlers of each accepted form; each records what it was given.
struct Subscriber {
    void ByValue(std::any p) { heard.push_back(std::any_cast<int>(p)); }
    void ByReference(const std::any& p) { heard.push_back(std::any_cast<int>(p)); }
    void Typed(int p) { heard.push_back(p); }
    void TypedReference(const int& p) { heard.push_back(p); }
    void ConstTyped(int p) const { constHeard.push_back(p); }
    std::vector<int> heard;
    // Mutable so that the const handler can record. It is kept apart from heard so that its single
    // call can be checked on its own.
    mutable std::vector<int> constHeard;
};

// Records nothing, so for a free function the test shows only that it can be registered and called
// without an error.
void FreeTyped(int) {}

TEST(PayloadTypes, EveryHandlerFormReceivesThePayload) {
    Subscriber subscriber;
    std::vector<int> lambdaHeard;
    const Handler handlers[] = {
        {&subscriber, &Subscriber::ByValue},
        {&subscriber, &Subscriber::ByReference},
        {&subscriber, &Subscriber::Typed},
        {&subscriber, &Subscriber::TypedReference},
        Handler::Bind<&Subscriber::ByReference>(&subscriber),
        Handler::Bind<&Subscriber::Typed>(&subscriber),
        Handler::FromCallable(
            [&](const std::any& p) { lambdaHeard.push_back(std::any_cast<int>(p)); }),
        Handler::FromCallable([&](int p) { lambdaHeard.push_back(p); }),
    };
    CommonDispatcher bus;
    for (const Handler& handler : handlers) {
        bus.AddEventListener("X", handler);
    }
    bus.AddEventListener("X", {&subscriber, &Subscriber::ConstTyped});
    bus.AddEventListener("X", &FreeTyped);
    bus.Dispatch("X", 7);
    // Six of the eight handlers in the array write to heard and the two lambdas write to
    // lambdaHeard. The parentheses matter: (6, 7) is six sevens, whereas {6, 7} would be the two
    // numbers 6 and 7.
    EXPECT_EQ(subscriber.heard, std::vector<int>(6, 7));
    EXPECT_EQ(subscriber.constHeard, std::vector<int>({7}));
    EXPECT_EQ(lambdaHeard, std::vector<int>({7, 7}));

    // Typed handlers unsubscribe like the others: by target and method.
    bus.RemoveEventListener("X", Handler::Bind<&Subscriber::Typed>(&subscriber));
    bus.RemoveEventListener("X", {&subscriber, &Subscriber::Typed});
    subscriber.heard.clear();
    bus.Dispatch("X", 7);
    // Typed was registered twice, once through the constructor and once through Bind. The two
    // removals together take out both, so six sevens become four.
    EXPECT_EQ(subscriber.heard, std::vector<int>(4, 7));
}

// A payload of the wrong type stops the dispatch with an error that names the event and both
// types; it is still a std::bad_any_cast.
TEST(PayloadTypes, AWrongPayloadNamesTheEventAndBothTypes) {
    Subscriber subscriber;
    struct Case {
        const char* what;
        Handler handler;
        std::any payload;
        // Fragments that must all occur in the error text. They are searched for as substrings, so
        // a type name may be given by its beginning alone.
        std::vector<std::string> named;
    };
    // In the first four cases the handler declares a concrete type, so the error can say what it
    // expects. The last two handlers accept any payload and fail inside their own any_cast<int>,
    // so the text can only report that this cast failed. The std::__cxx11 names tie these cases to
    // libstdc++.
    const Case cases[] = {
        {"typed member",
         {&subscriber, &Subscriber::Typed},
         std::string("7"),
         {"event \"X\"", "is std::__cxx11::basic_string", "expects int"}},
        {"typed lambda",
         Handler::FromCallable([](const std::string&) {}),
         7,
         {"event \"X\"", "is int", "expects std::__cxx11::basic_string"}},
        {"compile-time bound",
         Handler::Bind<&Subscriber::Typed>(&subscriber),
         7.5,
         {"event \"X\"", "is double", "expects int"}},
        {"no payload",
         {&subscriber, &Subscriber::Typed},
         std::any(),
         {"event \"X\"", "is empty", "expects int"}},
        {"the handler's own any_cast",
         {&subscriber, &Subscriber::ByReference},
         'c',
         {"event \"X\"", "is char", "its own any_cast failed"}},
        {"the compile-time bound handler's own any_cast",
         Handler::Bind<&Subscriber::ByReference>(&subscriber),
         'c',
         {"event \"X\"", "is char", "its own any_cast failed"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A new bus for each case keeps the failing handler of one case from stopping the next.
        CommonDispatcher bus;
        bool laterCalled = false;
        bus.AddEventListener("X", test.handler);
        bus.AddEventListener("X", Handler::FromCallable([&](std::any) { laterCalled = true; }));
        try {
            bus.Dispatch("X", test.payload);
            ADD_FAILURE() << "no error";
        } catch (const std::bad_any_cast& error) {
            for (const std::string& part : test.named) {
                EXPECT_NE(std::string(error.what()).find(part), std::string::npos)
                    << error.what() << " lacks " << part;
            }
        }
        // This handler was registered second, so the exception from the first must have ended the
        // walk before reaching it.
        EXPECT_FALSE(laterCalled);
    }
}

TEST(PayloadTypes, KeysOfAnyKindAreNamed) {
    NetHttpEventDispatcher bus;
    bus.AddEventListener(7, Handler::FromCallable([](int) {}));
    bus.AddEventListener("seven", Handler::FromCallable([](int) {}));
    // The number is expected without quotes and the text with them, which keeps 7 and "7" apart in
    // a message. The space after 7 stops a longer number such as 70 from matching.
    const std::pair<EventKey, std::string> cases[] = {{7, "event 7 "},
                                                      {"seven", "event \"seven\""}};
    for (const auto& [key, named] : cases) {
        try {
            bus.Dispatch(key, std::string("x"));
            ADD_FAILURE() << "no error";
        } catch (const engine::PayloadTypeError& error) {
            EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
        }
    }
}

// An error from a nested dispatch keeps the event it was raised for.
TEST(PayloadTypes, ANestedDispatchKeepsItsOwnEvent) {
    CommonDispatcher bus;
    bus.AddEventListener("Outer",
                         Handler::FromCallable([&](std::any) { bus.Dispatch("Inner", 1); }));
    // Inner is sent the int 1, and any_cast does not convert between types, so a bool handler
    // fails on it. The error then passes through the Outer dispatch on its way to the catch below,
    // which must not rename it.
    bus.AddEventListener("Inner", Handler::FromCallable([](bool) {}));
    try {
        bus.Dispatch("Outer");
        ADD_FAILURE() << "no error";
    } catch (const engine::PayloadTypeError& error) {
        EXPECT_NE(std::string(error.what()).find("event \"Inner\""), std::string::npos)
            << error.what();
    }
}

}  // namespace

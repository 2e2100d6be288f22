/*
 * Checks how EventKey compares, orders and hashes, which values it counts as empty, and how such
 * keys route events through a NetHttpEventDispatcher. The first two tests look at keys alone. The
 * last registers listeners under a number, an object and a text, then dispatches with keys of
 * other types, so it relies on the equality rules tested first.
 */
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/EventKey.h"
#include "framework/core/NetHttpEventDispatcher.h"

namespace {

struct Base {
    virtual ~Base() = default;
};
struct Other {
    virtual ~Other() = default;
    int field = 0;
};
// Each base has a virtual destructor and so takes up space, which puts the Base and Other parts of
// one object at different addresses. A key must still see them as one object.
struct Both : Other, Base {};
struct Plain {
    int field = 0;
};

TEST(EventKey, TextsAndNumbersByValueObjectsByIdentity) {
    Both both;
    Plain plain, another;
    struct Case {
        const char* what;
        EventKey a;
        EventKey b;
        bool equal;
    };
    const Case cases[] = {
        {"equal texts", "AdShow", std::string("AdShow"), true},
        {"different texts", "AdShow", "adshow", false},
        {"integers of any width", 7, std::int64_t{7}, true},
        {"unsigned and signed", 7u, static_cast<short>(7), true},
        {"different integers", 7, -7, false},
        {"a number and its text", 7, "7", false},
        {"the same object", &plain, &plain, true},
        {"two equal objects", &plain, &another, false},
        {"the same object through two bases", static_cast<Base*>(&both), static_cast<Other*>(&both),
         true},
        {"an object and its address as a number", &plain, reinterpret_cast<std::intptr_t>(&plain),
         false},
    };
    // Equality, ordering and hash have to agree for each pair. Hashes are compared only for equal
    // keys, since different keys may collide.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(test.a == test.b, test.equal);
        EXPECT_EQ((test.a <=> test.b) == 0, test.equal);
        if (test.equal) {
            EXPECT_EQ(std::hash<EventKey>{}(test.a), std::hash<EventKey>{}(test.b));
        }
    }
}

TEST(EventKey, EmptyKeysAndOutOfRangeNumbers) {
    EXPECT_TRUE(EventKey().empty());
    EXPECT_FALSE(EventKey("").empty()) << "the empty text is a text key";
    EXPECT_NE(EventKey(""), EventKey());
    EXPECT_EQ(EventKey(""), EventKey(std::string()));
    EXPECT_TRUE(EventKey(static_cast<const char*>(nullptr)).empty());
    EXPECT_TRUE(EventKey(static_cast<Plain*>(nullptr)).empty());
    EXPECT_FALSE(EventKey(0).empty());
    EXPECT_FALSE(EventKey("0").empty());
    EXPECT_THROW(EventKey{std::numeric_limits<std::uint64_t>::max()}, std::out_of_range);
    // 2^63 - 1 is the largest unsigned value that still fits a signed 64-bit key; the line above
    // shows that 2^64 - 1 throws instead of wrapping to -1.
    EXPECT_EQ(EventKey(std::uint64_t{std::numeric_limits<std::int64_t>::max()}),
              EventKey(std::numeric_limits<std::int64_t>::max()));
}

TEST(EventKey, KeysTheAnyObjectBus) {
    NetHttpEventDispatcher bus;
    Both request;
    std::vector<std::string> heard;
    const auto record = [&](std::string what) {
        // The label is captured by copy because the handler outlives this call, while heard is
        // shared by reference.
        return NetHttpEventDispatcher::OnActionHandler::FromCallable(
            [&heard, what](std::any) { heard.push_back(what); });
    };
    bus.AddEventListener(404, record("code"));
    bus.AddEventListener(static_cast<Base*>(&request), record("request"));
    bus.AddEventListener("done", record("text"));

    // Four dispatches give three entries: 404 matches across integer widths, the text "404" finds
    // no listener, and the request registered through Base is found through Other.
    bus.Dispatch(std::int64_t{404});
    bus.Dispatch("404");
    bus.Dispatch(static_cast<Other*>(&request));
    bus.Dispatch(std::string("done"));
    EXPECT_EQ(heard, std::vector<std::string>({"code", "request", "text"}));
    EXPECT_THROW(bus.Dispatch(EventKey()), std::invalid_argument);
}

}  // namespace

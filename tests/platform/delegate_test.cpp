#include <gtest/gtest.h>

#include <memory>

#include "platform/delegate.h"

namespace {

// Counts the copies made of it on the way to a bound function.
struct Tally {
    Tally() = default;
    Tally(const Tally& other) : copies(other.copies + 1) {}
    int copies = 0;
};

struct Sink {
    void Take(Tally tally) { copiesSeen = tally.copies; }
    void Own(std::unique_ptr<int> value) { owned = std::move(value); }
    void Bump(int& value) { ++value; }
    int copiesSeen = -1;
    std::unique_ptr<int> owned;
};

TEST(Delegate, ArgumentsReachTheFunctionWithOneCopyAtMost) {
    Sink sink;
    const Tally tally;
    engine::Delegate<void(Tally)>(&sink, &Sink::Take)(tally);
    EXPECT_EQ(sink.copiesSeen, 1);

    engine::Delegate<void(std::unique_ptr<int>)>(&sink, &Sink::Own)(std::make_unique<int>(7));
    ASSERT_TRUE(sink.owned);
    EXPECT_EQ(*sink.owned, 7);

    int counter = 0;
    engine::Delegate<void(int&)>(&sink, &Sink::Bump)(counter);
    EXPECT_EQ(counter, 1);
}

}  // namespace

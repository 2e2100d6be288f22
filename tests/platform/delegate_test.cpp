/*
 * Exercises engine::Delegate in its different forms: a target with a method, a free function, a
 * binding made at compile time, and a wrapped callable. The first tests use plain structs to check
 * equality, calls and argument passing. The later ones bind to engine objects, destroy them, and
 * expect the delegate to report the loss and throw instead of calling.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/delegate.h"
#include "recorder.h"

namespace engine_test {
namespace {

using engine::Delegate;
using Handler = Delegate<int(int)>;

// Add and Subtract share a signature, so only the identity of the method can tell their delegates
// apart. Peek covers const methods.
struct Counter {
    int total = 0;
    int Add(int n) { return total += n; }
    int Subtract(int n) { return total -= n; }
    int Peek(int n) const { return total + n; }
};

int Twice(int n) {
    return 2 * n;
}
int Thrice(int n) {
    return 3 * n;
}

TEST(DelegateTest, ComparesByTargetAndFunction) {
    Counter first;
    Counter second;
    // Without captures a lambda converts to a plain function pointer, so wrapping it twice gives
    // equal delegates. The next one captures a value and equals only its own copies.
    auto lambda = [](int n) { return n + 1; };
    auto wrapped = Handler::FromCallable([offset = 5](int n) { return n + offset; });
    struct Case {
        const char* name;
        Handler a;
        Handler b;
        bool equal;
    };
    // Wrapping two separate std::function objects gives unequal delegates even though both call
    // Twice, while a compile-time binding equals a run-time binding of the same target and method.
    const Case cases[] = {
        {"same target and method", {&first, &Counter::Add}, {&first, &Counter::Add}, true},
        {"other target", {&first, &Counter::Add}, {&second, &Counter::Add}, false},
        {"other method", {&first, &Counter::Add}, {&first, &Counter::Subtract}, false},
        {"const method", {&first, &Counter::Peek}, {&first, &Counter::Peek}, true},
        {"same free function", {&Twice}, {&Twice}, true},
        {"other free function", {&Twice}, {&Thrice}, false},
        {"free function and member", {&Twice}, {&first, &Counter::Add}, false},
        {"copy of a wrapped callable", wrapped, wrapped, true},
        {"two wraps of one callable", Handler::FromCallable(std::function<int(int)>(Twice)),
         Handler::FromCallable(std::function<int(int)>(Twice)), false},
        {"captureless lambda is its function", Handler::FromCallable(lambda),
         Handler::FromCallable(lambda), true},
        {"bound at compile time and at run time",
         Handler::Bind<&Counter::Add>(&first),
         {&first, &Counter::Add},
         true},
        {"bound at compile time to another target", Handler::Bind<&Counter::Add>(&first),
         Handler::Bind<&Counter::Add>(&second), false},
        {"bound at compile time to another method", Handler::Bind<&Counter::Add>(&first),
         Handler::Bind<&Counter::Subtract>(&first), false},
        {"empty", {}, {}, true},
        {"empty and bound", {}, {&Twice}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
    }
}

TEST(DelegateTest, CallsWhatItBinds) {
    // The calls below share this counter, so their order matters. Add takes the total to 3 and
    // then 7, Peek(1) reads 8 without changing it, the lambda returns 7 * 2 = 14, Add(1) makes it
    // 8, and Peek(2) gives 10.
    Counter counter;
    Handler add(&counter, &Counter::Add);
    EXPECT_EQ(add(3), 3);
    EXPECT_EQ(add(4), 7);
    EXPECT_EQ(Handler(&counter, &Counter::Peek)(1), 8);
    EXPECT_EQ(Handler(&Thrice)(2), 6);
    EXPECT_EQ(Handler::FromCallable([&counter](int n) { return counter.total * n; })(2), 14);
    EXPECT_EQ(Handler::Bind<&Counter::Add>(&counter)(1), 8);
    EXPECT_EQ(Handler::Bind<&Counter::Peek>(static_cast<const Counter*>(&counter))(2), 10);
    EXPECT_FALSE(Handler());
    EXPECT_TRUE(add);
    // An empty delegate fails as an empty std::function does.
    EXPECT_THROW(Handler()(1), std::bad_function_call);
}

// Counts the copies made of it on the way to a bound function.
struct Tally {
    Tally() = default;
    // Declaring a copy constructor suppresses the implicit move constructor, so passing a
    // temporary along counts as a copy too.
    Tally(const Tally& other) : copies(other.copies + 1) {}
    int copies = 0;
};

struct Sink {
    void Take(Tally tally) { copiesSeen = tally.copies; }
    void Own(std::unique_ptr<int> value) { owned = std::move(value); }
    void Bump(int& value) { ++value; }
    // Starts at -1 so that a call that never arrived differs from one that made no copies.
    int copiesSeen = -1;
    std::unique_ptr<int> owned;
};

TEST(DelegateTest, ArgumentsReachTheFunctionWithOneCopyAtMost) {
    Sink sink;
    const Tally tally;
    // Take's by-value parameter needs one copy of the const original. One more by-value step
    // inside the delegate would make the count 2.
    engine::Delegate<void(Tally)>(&sink, &Sink::Take)(tally);
    EXPECT_EQ(sink.copiesSeen, 1);

    // A unique_ptr cannot be copied, so this compiles only if the argument is moved all the way.
    engine::Delegate<void(std::unique_ptr<int>)>(&sink, &Sink::Own)(std::make_unique<int>(7));
    ASSERT_TRUE(sink.owned);
    EXPECT_EQ(*sink.owned, 7);

    int counter = 0;
    // Incrementing a copy would leave the counter at 0.
    engine::Delegate<void(int&)>(&sink, &Sink::Bump)(counter);
    EXPECT_EQ(counter, 1);
}

// Derives from Behaviour, so a delegate can notice its destruction, unlike that of the plain
// Counter.
class Listener : public engine::Behaviour {
  public:
    int Hear(int n) { return heard += n; }
    int heard = 0;
};

using DelegateObjectTest = EngineTest;

TEST_F(DelegateObjectTest, CallingADelegateWhoseObjectIsDestroyedThrows) {
    auto object = engine::GameObject::Create("listener");
    auto listener = object->AddComponent<Listener>();
    Handler hear(listener.get(), &Listener::Hear);
    EXPECT_EQ(hear(2), 2);
    // Destroying the game object takes its component along, although the delegate is bound to the
    // component.
    engine::DestroyImmediate(object);
    EXPECT_THROW(hear(1), engine::MissingReferenceError);
}

// Bound at compile time, or a callable owned by the object: checked the same way.
TEST_F(DelegateObjectTest, EveryFormWatchesItsObject) {
    auto object = engine::GameObject::Create("listener");
    auto listener = object->AddComponent<Listener>();
    Listener* target = listener.get();
    // With FromCallable the first argument is the object to watch. The last lambda never touches
    // the object, so its exception can come only from that watch.
    const Handler watched[] = {
        Handler(target, &Listener::Hear),
        Handler::Bind<&Listener::Hear>(target),
        Handler::FromCallable(*target, [target](int n) { return target->Hear(n); }),
        Handler::FromCallable(*object, [](int n) { return n; }),
    };
    for (const Handler& handler : watched) {
        EXPECT_FALSE(handler.TargetGone());
        EXPECT_NO_THROW(handler(1));
    }
    engine::DestroyImmediate(object);
    for (const Handler& handler : watched) {
        EXPECT_TRUE(handler.TargetGone());
        EXPECT_THROW(handler(1), engine::MissingReferenceError);
    }
    // A target that is not an engine object has no tracked lifetime and is not reported as gone.
    Counter plain;
    EXPECT_FALSE(Handler(&plain, &Counter::Add).TargetGone());
}

}  // namespace
}  // namespace engine_test

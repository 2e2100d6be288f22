/*
 * Runs coroutines on a behaviour, steps the engine by hand and compares what they wrote to the
 * shared Journal. Small helper routines log their progress with the frame number, and FrameGuard
 * logs the moment a routine's frame is destroyed, so an exact list of entries proves both timing
 * and clean-up. Journal::Take empties the journal, so a check covers what happened since the last
 * one. The tests cover waits, nesting, stopping, exceptions and refused starts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/log.h"
#include "recorder.h"

namespace engine_test {
namespace {

using engine::Coroutine;
using engine::NextFrame;
using engine::Routine;

std::string Frame() {
    return std::to_string(engine::Time::frameCount());
}

// Lives in a routine's frame and records when the frame is destroyed.
struct FrameGuard {
    std::string tag;
    // As a local of the routine it is destroyed when the body ends, when an exception leaves it,
    // and also when a suspended frame is destroyed from outside.
    ~FrameGuard() { Journal::Add(tag + " freed"); }
};

// Records "tag@frame" each time it runs, n times, then "tag done".
Routine Ticker(std::string tag, int count) {
    // tag is a by-value parameter, so it lives in the frame across waits. With count 2 started in
    // frame 0 the entries are tag@0 and tag@1, then done and freed in frame 2.
    FrameGuard guard{tag};
    for (int i = 0; i < count; ++i) {
        Journal::Add(tag + "@" + Frame());
        co_await NextFrame{};
    }
    Journal::Add(tag + " done");
}

// Records how many frames after its start the wait ended.
template <class Wait>
Routine FramesUntil(Wait wait) {
    const auto started = engine::Time::frameCount();
    co_await std::move(wait);
    Journal::Add("after " + std::to_string(engine::Time::frameCount() - started));
}

class Host : public engine::Behaviour {};

class RoutineTest : public EngineTest {
  protected:
    Ref<GameObject> object_ = GameObject::Create("host");
    Ref<Host> host_ = object_->AddComponent<Host>();

    // Steps frames of `seconds` until the journal holds something, at most `limit` frames.
    std::vector<std::string> StepUntilJournal(double seconds, int limit) {
        // Expects an empty journal on entry, as leftovers would be returned after one frame. An
        // empty result means that the limit was reached.
        for (int i = 0; i < limit; ++i) {
            engine_.Step(seconds);
            if (auto entries = Journal::Take(); !entries.empty()) {
                return entries;
            }
        }
        return {};
    }
};

TEST_F(RoutineTest, RunsAtOnceToItsFirstWaitThenOncePerFrameAfterUpdates) {
    auto recorder = object_->AddComponent<Recorder>();
    Journal::Take();
    Coroutine ticking = host_->StartCoroutine(Ticker("tick", 2));
    EXPECT_THAT(Journal::Take(), ElementsAre("tick@0"));
    EXPECT_TRUE(ticking.isRunning());
    engine_.Step(0.1);
    engine_.Step(0.1);
    // The routine's entry follows host.Update in both frames, and its frame is freed in the same
    // Step in which the body ends.
    EXPECT_THAT(Journal::Take(), ElementsAre("host.Start", "host.Update", "tick@1", "host.Update",
                                             "tick done", "tick freed"));
    EXPECT_FALSE(ticking.isRunning());
}

TEST_F(RoutineTest, TimedWaitsResumeInTheFrameTheirTimeIsReached) {
    struct Case {
        const char* name;
        double timeScale;
        bool realtime;
        double wait;
        const char* resumed;
    };
    // Frames of a quarter second, so every sum is exact.
    const Case cases[] = {
        {"scaled, full speed", 1.0, false, 1.0, "after 4"},
        {"scaled, half speed", 0.5, false, 1.0, "after 8"},
        {"scaled, double speed", 2.0, false, 1.0, "after 2"},
        {"scaled, zero wait", 1.0, false, 0.0, "after 1"},
        {"realtime, time stopped", 0.0, true, 1.0, "after 4"},
        {"realtime, double speed", 2.0, true, 1.0, "after 4"},
    };
    for (const auto& c : cases) {
        engine_.SetTimeScale(c.timeScale);
        if (c.realtime) {
            // Ignores the time scale: 1 / 0.25 = 4 frames even with time stopped or doubled.
            host_->StartCoroutine(FramesUntil(engine::WaitForSecondsRealtime{c.wait}));
        } else {
            // Scaled waits count frame time * scale: at half speed that is 0.25 * 0.5 = 0.125 a
            // frame, so one second takes 8 frames. A wait of 0 still costs one frame.
            host_->StartCoroutine(FramesUntil(engine::WaitForSeconds{c.wait}));
        }
        EXPECT_THAT(StepUntilJournal(0.25, 20), ElementsAre(c.resumed)) << c.name;
    }
}

TEST_F(RoutineTest, ScaledWaitHoldsWhileTimeIsStopped) {
    engine_.SetTimeScale(0);
    host_->StartCoroutine(FramesUntil(engine::WaitForSeconds{0.5}));
    EXPECT_THAT(StepUntilJournal(1.0, 50), IsEmpty());
    engine_.SetTimeScale(1);
    // The 50 stopped frames count as frames but not as time; 0.5 / 0.25 = 2 more end the wait.
    EXPECT_THAT(StepUntilJournal(0.25, 5), ElementsAre("after 52"));
}

TEST_F(RoutineTest, WaitUntilResumesInTheFirstFrameThePredicateHolds) {
    auto ready = std::make_shared<bool>(true);
    // Even a predicate that holds at once waits for the next frame.
    host_->StartCoroutine(FramesUntil(engine::WaitUntil{[ready] { return *ready; }}));
    EXPECT_THAT(StepUntilJournal(0.1, 5), ElementsAre("after 1"));

    *ready = false;
    auto recorder = object_->AddComponent<Recorder>();
    int updates = 0;
    recorder->onUpdate = [&updates, ready] { *ready = ++updates == 3; };
    host_->StartCoroutine(FramesUntil(engine::WaitUntil{[ready] { return *ready; }}));
    Journal::Take();
    for (int i = 0; i < 3; ++i) {
        engine_.Step(0.1);
    }
    // The predicate is read after the frame's Updates.
    EXPECT_EQ(Journal::Take().back(), "after 3");
    // The callback holds a reference to the local updates, which ends with this test while the
    // recorder may live on.
    recorder->onUpdate = nullptr;
}

// Done after a given number of polls.
class CountdownOperation : public engine::AsyncOperation {
  public:
    explicit CountdownOperation(int polls) : total_(polls) {}
    void Poll() override {
        ++polls_;
        // Expects total_ to be at least 1: the first poll already makes polls_ 1, so a total of 0
        // would never be matched. A total of 3 gives a third, two thirds and 1.
        SetProgress(static_cast<float>(polls_) / static_cast<float>(total_));
        if (polls_ == total_) {
            MarkDone();
        }
    }

  private:
    int total_;
    int polls_ = 0;
};

TEST_F(RoutineTest, AwaitingAnOperationResumesTheFrameAfterItCompletes) {
    auto operation = std::make_shared<CountdownOperation>(3);
    engine_.Track(operation);
    host_->StartCoroutine(FramesUntil(operation));
    // Polled in frames 1, 2 and 3, after the routines; seen done in frame 4.
    EXPECT_THAT(StepUntilJournal(0.1, 10), ElementsAre("after 4"));
    EXPECT_TRUE(operation->isDone());
    EXPECT_FLOAT_EQ(operation->progress(), 1.0f);
}

Routine Outer() {
    FrameGuard guard{"outer"};
    Journal::Add("outer begins@" + Frame());
    // The inner routine's frame is freed before the outer one goes on, all in frame 2, where the
    // second of its two waits ends.
    co_await Ticker("inner", 2);
    Journal::Add("outer resumes@" + Frame());
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheOuterGoesOn) {
    host_->StartCoroutine(Outer());
    for (int i = 0; i < 5; ++i) {
        engine_.Step(0.1);
    }
    // The outer goes on in the frame the inner ends, as inline code would.
    EXPECT_THAT(Journal::Take(), ElementsAre("outer begins@0", "inner@0", "inner@1", "inner done",
                                             "inner freed", "outer resumes@2", "outer freed"));
}

Routine Nested(int depth) {
    if (depth == 0) {
        // The one wait in the whole chain; the levels above finish in the same frame, from 1 up to
        // the outermost.
        co_await NextFrame{};
    } else {
        co_await Nested(depth - 1);
    }
    Journal::Add(std::to_string(depth) + " done@" + Frame());
}

TEST_F(RoutineTest, DeepNestingAddsNoFrames) {
    host_->StartCoroutine(Nested(3));
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("0 done@1", "1 done@1", "2 done@1", "3 done@1"));
}

Routine AwaitOther(Coroutine other) {
    co_await other;
    Journal::Add("other finished@" + Frame());
}

TEST_F(RoutineTest, StopCoroutineDestroysTheFrameAtOnceAndReleasesItsWaiters) {
    Coroutine ticking = host_->StartCoroutine(Ticker("tick", 100));
    host_->StartCoroutine(AwaitOther(ticking));
    engine_.Step(0.1);
    Journal::Take();
    host_->StopCoroutine(ticking);
    // There is no "tick done": the frame is destroyed where it was suspended, before StopCoroutine
    // returns. The waiter is not resumed inside that call but in the next Step.
    EXPECT_THAT(Journal::Take(), ElementsAre("tick freed"));
    EXPECT_FALSE(ticking.isRunning());
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("other finished@2"));
    host_->StopCoroutine(ticking);  // stopping twice is harmless
}

TEST_F(RoutineTest, DisablingTheBehaviourKeepsItsRoutinesRunning) {
    host_->StartCoroutine(Ticker("tick", 100));
    Journal::Take();
    host_->SetEnabled(false);
    engine_.Step(0.1);
    // Being disabled is not enough to stop a routine; an inactive or destroyed object is, as the
    // next test shows.
    EXPECT_THAT(Journal::Take(), ElementsAre("tick@1"));
}

TEST_F(RoutineTest, SwitchingOffOrDestroyingTheObjectDestroysTheFrameWithoutResuming) {
    struct Case {
        const char* name;
        std::function<void(GameObject&)> stop;
        bool deferred;  // takes effect at the end of the frame
    };
    const Case cases[] = {
        {"own object switched off", [](GameObject& o) { o.SetActive(false); }, false},
        {"parent switched off",
         [](GameObject& o) { o.transform().parent()->gameObject().SetActive(false); }, false},
        {"destroyed at once", [](GameObject& o) { engine::DestroyImmediate(o); }, false},
        {"destroyed at the frame's end", [](GameObject& o) { engine::Destroy(o); }, true},
        {"parent destroyed",
         [](GameObject& o) { engine::DestroyImmediate(o.transform().parent()->gameObject()); },
         false},
    };
    for (const auto& c : cases) {
        auto parent = GameObject::Create("parent");
        auto object = GameObject::Create("child", &parent->transform());
        Coroutine ticking = object->AddComponent<Host>()->StartCoroutine(Ticker("tick", 100));
        engine_.Step(0.1);
        Journal::Take();
        c.stop(*object);
        if (c.deferred) {
            EXPECT_THAT(Journal::Take(), IsEmpty()) << c.name;
            engine_.Step(0.1);
            // Destruction waits for the end of the frame, so the routine gets one more turn. The
            // frame number grows from case to case, hence the prefix match.
            EXPECT_THAT(Journal::Take(), ElementsAre(testing::StartsWith("tick@"), "tick freed"))
                << c.name;
        } else {
            EXPECT_THAT(Journal::Take(), ElementsAre("tick freed")) << c.name;
        }
        EXPECT_FALSE(ticking.isRunning()) << c.name;
        // The object is still there if it was merely switched off; reactivating it must not bring
        // the routine back.
        if (object) {
            object->SetActive(true);
            parent->SetActive(true);
        }
        engine_.Step(0.1);
        EXPECT_THAT(Journal::Take(), IsEmpty()) << c.name;
        // In the last case the parent is already gone and this call gets a dead handle.
        engine::DestroyImmediate(parent);
    }
}

// Stops itself through its own object, then carries on to its next wait.
Routine SelfStopping(Ref<GameObject> object, bool destroy) {
    FrameGuard guard{"self"};
    co_await NextFrame{};
    if (destroy) {
        // The running routine's frame cannot be freed under it, so its destruction is held back
        // until the next co_await.
        engine::DestroyImmediate(object);
    } else {
        object->SetActive(false);
    }
    Journal::Add("ran on to its wait");
    co_await NextFrame{};
    Journal::Add("resumed after stopping");
}

TEST_F(RoutineTest, RoutineSwitchingOffOrDestroyingItsOwnObject) {
    for (bool destroy : {false, true}) {
        auto object = GameObject::Create("self");
        object->AddComponent<Host>()->StartCoroutine(SelfStopping(object, destroy));
        engine_.Step(0.1);
        EXPECT_THAT(Journal::Take(), ElementsAre("ran on to its wait", "self freed")) << destroy;
        if (object) {
            object->SetActive(true);
        }
        engine_.Step(0.1);
        EXPECT_THAT(Journal::Take(), IsEmpty()) << destroy;
    }
}

Routine Throwing(bool atOnce) {
    FrameGuard guard{"thrower"};
    // With atOnce set the exception is raised inside StartCoroutine, which logs it rather than
    // passing it to its caller.
    if (!atOnce) {
        co_await NextFrame{};
    }
    throw std::runtime_error("boom");
}

Routine ThrowingAnything() {
    FrameGuard guard{"anything"};
    co_await NextFrame{};
    // An int has no what(), so the log can report only an unknown exception.
    throw 42;
}

Routine ThrowingWait() {
    FrameGuard guard{"waiter"};
    // The exception comes from the test of the condition, not from the routine's own body.
    co_await engine::WaitUntil{[]() -> bool { throw std::runtime_error("no answer"); }};
}

TEST_F(RoutineTest, ExceptionsAreLoggedAndEndOnlyTheirRoutine) {
    engine::ScopedLogCapture capture;
    host_->StartCoroutine(Ticker("tick", 3));
    Coroutine atOnce = host_->StartCoroutine(Throwing(true));
    EXPECT_FALSE(atOnce.isRunning());
    Coroutine later = host_->StartCoroutine(Throwing(false));
    engine_.Step(0.1);
    EXPECT_FALSE(later.isRunning());
    EXPECT_THAT(Journal::Take(), ElementsAre("tick@0", "thrower freed", "tick@1", "thrower freed"));
    // The message contains the full type name, so renaming Host or its namespace changes it.
    EXPECT_EQ(capture.Count("Coroutine of engine_test::(anonymous namespace)::Host threw: boom"),
              2u);

    host_->StartCoroutine(ThrowingAnything());
    host_->StartCoroutine(ThrowingWait());
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("tick@2", "anything freed", "waiter freed"));
    EXPECT_TRUE(capture.Contains("Host threw an unknown exception"));
    EXPECT_TRUE(capture.Contains("Coroutine wait condition threw: no answer"));
}

TEST_F(RoutineTest, CannotStartOnAnInactiveObject) {
    engine::ScopedLogCapture capture;
    object_->SetActive(false);
    // The body never starts, so no FrameGuard is built and "tick freed" is missing too.
    Coroutine refused = host_->StartCoroutine(Ticker("tick", 3));
    EXPECT_FALSE(refused.isRunning());
    engine_.Step(0.1);
    // Its frame was destroyed before it ever ran.
    EXPECT_THAT(Journal::Take(), IsEmpty());
    EXPECT_TRUE(capture.Contains(
        "Coroutine couldn't be started because the game object 'host' is inactive!"));
}

}  // namespace
}  // namespace engine_test

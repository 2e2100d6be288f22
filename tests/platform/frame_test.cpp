/*
 * Checks what one Step of the engine does: it moves the clock, delivers focus and pause, runs
 * hooks, behaviours, coroutines and posted tasks in a fixed order, and removes destroyed objects
 * at the end. The tests hand in work through hooks, Post, Track or recorders, step, and then read
 * the journal, the clock or the captured log. A hook runs only while its ScopedFrameHook owns it
 * or after that handle has released it, so handles have to be kept in scope. Exceptions from
 * hooks, tasks and operations are expected in the log and not out of Step.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "recorder.h"

namespace engine_test {
namespace {

using engine::Time;

using FrameTest = EngineTest;

TEST_F(FrameTest, TimeFollowsTheStepsAndTheScale) {
    EXPECT_EQ(Time::frameCount(), 0u);
    engine_.Step(0.5);
    // The static setter and the engine's own, used further down, act on the same clock.
    engine::Time::SetTimeScale(2);
    engine_.Step(0.25);
    EXPECT_EQ(Time::frameCount(), 2u);
    // Scaled time adds 0.5 x 1 and 0.25 x 2, which is 1.0, while unscaled time adds 0.5 and 0.25.
    // A new scale applies to later steps and does not rework the time already passed.
    EXPECT_DOUBLE_EQ(Time::unscaledDeltaTime(), 0.25);
    EXPECT_DOUBLE_EQ(Time::deltaTime(), 0.5);
    EXPECT_DOUBLE_EQ(Time::unscaledTime(), 0.75);
    EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 0.75);
    EXPECT_DOUBLE_EQ(Time::time(), 1.0);

    // At scale zero the frame is still counted and unscaled time goes on; only scaled time stands
    // still.
    engine_.SetTimeScale(0);
    engine_.Step(0.25);
    EXPECT_DOUBLE_EQ(Time::deltaTime(), 0.0);
    EXPECT_DOUBLE_EQ(Time::time(), 1.0);
    EXPECT_DOUBLE_EQ(Time::unscaledTime(), 1.0);
    EXPECT_EQ(Time::frameCount(), 3u);
}

TEST_F(FrameTest, RejectsNegativeScalesAndDurationsAndKeepsTheClock) {
    engine_.SetTimeScale(0.5);
    engine_.Step(1);
    // NaN compares false with every number, so a plain test for less than zero would let it
    // through.
    for (double bad : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(engine_.SetTimeScale(bad), std::invalid_argument) << bad;
        EXPECT_THROW(Time::SetTimeScale(bad), std::invalid_argument) << bad;
        EXPECT_THROW(engine_.Step(bad), std::invalid_argument) << bad;
    }
    // Six refused calls later the clock still shows the one good Step: 1 second at scale 0.5 gives
    // 0.5.
    EXPECT_DOUBLE_EQ(Time::timeScale(), 0.5);
    EXPECT_EQ(Time::frameCount(), 1u);
    EXPECT_DOUBLE_EQ(Time::time(), 0.5);
}

TEST_F(FrameTest, RunsItsPartsInTheFixedOrder) {
    auto a = MakeRecorded("a");
    // The lambda is called at once and captures nothing, so the coroutine does not depend on the
    // closure, which is gone after this statement. Waiting for NextFrame puts its entry inside the
    // Step below.
    a.recorder->StartCoroutine([]() -> engine::Routine {
        co_await engine::NextFrame{};
        Journal::Add("routine");
    }());
    // Listed in another order than they run in, Render first, so the result cannot come from the
    // order of adding.
    const std::pair<engine::FramePhase, const char*> phases[] = {
        {engine::FramePhase::Render, "render"},       {engine::FramePhase::Input, "input"},
        {engine::FramePhase::Layout, "layout"},       {engine::FramePhase::Tweens, "tweens"},
        {engine::FramePhase::AsyncWork, "asyncWork"},
    };
    // Keeps the handles alive; a handle that is dropped takes its hook with it.
    std::vector<engine::ScopedFrameHook> hooks;
    for (const auto& entry : phases) {
        hooks.push_back(
            engine_.AddFrameHook(entry.first, [name = entry.second] { Journal::Add(name); }));
    }
    // Asked last in the frame, so that the object takes part in all of it first.
    hooks.push_back(engine_.AddFrameHook(engine::FramePhase::Render,
                                         [object = a.object] { engine::Destroy(object); }));
    // The task and the focus change are handed in before the Step but take their fixed places
    // inside it: focus before the input hooks, the task after asyncWork.
    engine_.Post([] { Journal::Add("posted"); });
    engine_.SetApplicationFocus(false);
    Journal::Take();
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("a.Focus(false)", "input", "a.Start", "a.Update",
                                             "routine", "tweens", "asyncWork", "posted", "layout",
                                             "render", "a.OnDisable", "a.OnDestroy"));
}

TEST_F(FrameTest, HooksMayRemoveThemselvesAndTheirErrorsAreLogged) {
    engine::ScopedLogCapture capture;
    // Declared before it is assigned because the callback needs the handle's id to remove its own
    // hook.
    engine::ScopedFrameHook once;
    once = engine_.AddFrameHook(engine::FramePhase::Input, [this, &once] {
        Journal::Add("once");
        // Removes a hook while the engine is running the hooks of this phase. Those added after it
        // must still get their turn in the same frame.
        engine_.RemoveFrameHook(once.id());
    });
    const auto failing = engine_.AddFrameHook(engine::FramePhase::Input,
                                              [] { throw std::runtime_error("hook failed"); });
    const auto every =
        engine_.AddFrameHook(engine::FramePhase::Input, [] { Journal::Add("every"); });
    engine_.Step(0.1);
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("once", "every", "every"));
    // Count is given only part of the message, which goes on with the place where the hook was
    // added.
    EXPECT_EQ(capture.Count("Frame hook threw: hook failed"), 2u);
}

TEST_F(FrameTest, AFailingHookIsLoggedWithWhereItWasAdded) {
    engine::ScopedLogCapture capture;
    // clang-format off
    const int line = __LINE__; const auto hook = engine_.AddFrameHook(engine::FramePhase::Input, [] { throw std::runtime_error("hook failed"); });
    // clang-format on
    engine_.Step(0.1);
    // The message names the line of the AddFrameHook call. That call shares its line with
    // __LINE__, and formatting is off above so that the two are not split apart.
    EXPECT_EQ(capture.Count("Frame hook threw: hook failed (added at " + std::string(__FILE__) +
                            ":" + std::to_string(line) + ")"),
              1u);
}

// One way a handle can end or change, and how often its hook still runs afterwards.
struct HandleCase {
    const char* what;
    std::function<void(engine::Engine&, engine::ScopedFrameHook&)> fate;
    int runsAfter;  // in the two frames after the fate
};

TEST_F(FrameTest, AFrameHookLastsAsLongAsItsHandle) {
    const HandleCase cases[] = {
        {"kept", [](engine::Engine&, engine::ScopedFrameHook&) {}, 2},
        {"reset", [](engine::Engine&, engine::ScopedFrameHook& hook) { hook.Reset(); }, 0},
        {"moved out and dropped",
         [](engine::Engine&, engine::ScopedFrameHook& hook) {
             // other now owns the hook and is destroyed at the end of this callback, which removes
             // the hook.
             engine::ScopedFrameHook other = std::move(hook);
         },
         0},
        {"replaced by another",
         [](engine::Engine&, engine::ScopedFrameHook& hook) { hook = engine::ScopedFrameHook(); },
         0},
        {"released then reset",
         [](engine::Engine&, engine::ScopedFrameHook& hook) {
             // Release lets go of the hook without removing it, so the Reset after it finds
             // nothing to remove and the hook runs on.
             hook.Release();
             hook.Reset();
         },
         2},
        {"removed by id",
         [](engine::Engine& engine, engine::ScopedFrameHook& hook) {
             engine.RemoveFrameHook(hook.id());
         },
         0},
    };
    for (const auto& each : cases) {
        int runs = 0;
        std::optional<engine::Engine::HookId> released;
        {
            auto hook = engine_.AddFrameHook(engine::FramePhase::Tweens, [&runs] { ++runs; });
            engine_.Step(0.1);
            ASSERT_EQ(runs, 1) << each.what;
            // Read before the fate is applied, because a released handle no longer knows the id.
            const auto id = hook.id();
            each.fate(engine_, hook);
            engine_.Step(0.1);
            engine_.Step(0.1);
            // One run came before the fate and runsAfter follow it: 3 in all for the kept hook, 1
            // for the one that was reset.
            EXPECT_EQ(runs, 1 + each.runsAfter) << each.what;
            // An empty handle whose hook still runs is the released case. A kept handle has its id
            // and removes the hook at the end of this scope.
            if (hook.id() == 0 && each.runsAfter > 0) {
                released = id;  // the hook outlives its handle
            }
        }
        // No handle will remove this hook any more, and it counts into a local that ends with this
        // round.
        if (released) {
            engine_.RemoveFrameHook(*released);
        }
        runs = 0;
        engine_.Step(0.1);
        EXPECT_EQ(runs, 0) << each.what << ": still runs after its handle went";
    }
}

TEST(ScopedFrameHookTest, AHandleThatOutlivesItsEngineRemovesNothing) {
    // Declared outside the engine's scope so that it outlives the engine.
    engine::ScopedFrameHook outliving;
    {
        engine::Engine engine;
        outliving = engine.AddFrameHook(engine::FramePhase::Input, [] {});
        EXPECT_NE(outliving.id(), 0u);
    }
    // The engine is already destroyed, so there is no hook left to remove and Reset just empties
    // the handle.
    outliving.Reset();
    EXPECT_EQ(outliving.id(), 0u);
}

// Throws the kind of error the case names.
[[noreturn]] void Fail(bool standard) {
    if (standard) {
        throw std::runtime_error("failed");
    }
    // An int is not a std::exception, so a handler for that type alone would miss it. It carries
    // no text either, which is why the log speaks of an unknown exception.
    throw 42;
}

class FailingOperation : public engine::AsyncOperation {
  public:
    explicit FailingOperation(bool standard) : standard_(standard) {}
    void Poll() override {
        // Has to come before the throw, since nothing after the throw runs.
        MarkDone();
        Fail(standard_);
    }

  private:
    bool standard_;
};

TEST_F(FrameTest, AnythingThrownByHooksTasksOrOperationsIsLoggedAndTheFrameGoesOn) {
    for (bool standard : {true, false}) {
        engine::ScopedLogCapture capture;
        const auto hook =
            engine_.AddFrameHook(engine::FramePhase::Layout, [standard] { Fail(standard); });
        engine_.Track(std::make_shared<FailingOperation>(standard));
        engine_.Post([standard] { Fail(standard); });
        // Queued behind the failing task: its entry in the journal shows that one exception does
        // not drop the rest of the queue.
        engine_.Post([] { Journal::Add("next task"); });
        auto later = GameObject::Create("later");
        // Carried out at the end of the frame, so the dead reference below shows that the frame
        // got that far despite three exceptions.
        engine::Destroy(later);
        engine_.Step(0.1);
        EXPECT_THAT(Journal::Take(), ElementsAre("next task")) << standard;
        EXPECT_FALSE(later) << standard;
        const std::string how = standard ? " threw: failed" : " threw an unknown exception";
        for (const char* what : {"Frame hook", "Asynchronous operation", "Posted task"}) {
            EXPECT_EQ(capture.Count(what + how), 1u) << what << standard;
        }
        engine_.RemoveFrameHook(hook.id());
    }
}

TEST_F(FrameTest, FocusAndPauseReachEveryLiveEnabledBehaviourInTheNextFrame) {
    auto on = MakeRecorded("on");
    auto off = MakeRecorded("off");
    // Three behaviours that must hear nothing: off is disabled, hidden has an inactive object and
    // gone is destroyed before the change.
    off.recorder->SetEnabled(false);
    auto hidden = MakeRecorded("hidden");
    hidden.object->SetActive(false);
    auto gone = MakeRecorded("gone");
    engine_.Step(0.1);
    engine::DestroyImmediate(gone.object);
    Journal::Take();

    engine_.SetApplicationPause(true);
    engine_.SetApplicationFocus(false);
    // The engine's own flags do not change with the request either. They follow in the Step,
    // together with the calls to the behaviours.
    EXPECT_TRUE(engine_.hasFocus());
    EXPECT_FALSE(engine_.paused());
    EXPECT_THAT(Journal::Take(), IsEmpty());
    // One added after the change, before the frame, hears it too.
    auto late = MakeRecorded("late");
    Journal::Take();

    engine_.Step(0.1);
    // Pause was set first and reaches all listeners before Focus does. late hears both before its
    // own Start.
    EXPECT_THAT(Journal::Take(),
                ElementsAre("on.Pause(true)", "late.Pause(true)", "on.Focus(false)",
                            "late.Focus(false)", "late.Start", "on.Update", "late.Update"));
    EXPECT_FALSE(engine_.hasFocus());
    EXPECT_TRUE(engine_.paused());
    // A change is delivered once; the second frame has only the updates.
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("on.Update", "late.Update"));
}

TEST_F(FrameTest, TaskPostedByATaskRunsInTheNextFrame) {
    engine_.Post([this] {
        Journal::Add("first@" + std::to_string(Time::frameCount()));
        // Posted while the queue is being run, it waits for the next frame, so a task that keeps
        // posting itself cannot hold up a frame for ever.
        engine_.Post([] { Journal::Add("second@" + std::to_string(Time::frameCount())); });
    });
    engine_.Step(0.1);
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("first@1", "second@2"));
}

}  // namespace
}  // namespace engine_test

/*
 * Checks how objects and components leave the engine by comparing the exact sequence of lifecycle
 * calls that recorder components write to the journal. A typical test builds recorded objects,
 * gives one a callback that destroys something from inside Update or OnDestroy, steps a frame and
 * reads the journal. Deferred destruction shows its effect after a Step, immediate destruction by
 * the time the call returns, and references to what was destroyed turn false. Journal::Take
 * empties the journal as it returns it, so the place of each call decides which events a later
 * expectation sees.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "recorder.h"

namespace engine_test {
namespace {

using engine::MissingReferenceError;

using DestructionTest = EngineTest;

TEST_F(DestructionTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    auto doomed = MakeRecorded("doomed");
    auto watcher = MakeRecorded("watcher");
    bool doomedPresentInWatcherUpdate = false;
    // doomed asks for its own destruction in its Update. watcher was made later and updates later
    // in the same frame, so it can see whether the object is still there after the request.
    doomed.recorder->onUpdate = [object = doomed.object] { engine::Destroy(object); };
    watcher.recorder->onUpdate = [&, object = doomed.object] {
        doomedPresentInWatcherUpdate = static_cast<bool>(object);
    };
    // Drops the Awake and OnEnable calls made while the objects were built, so the expected list
    // can begin at Start.
    Journal::Take();
    engine_.Step(0.1);
    EXPECT_TRUE(doomedPresentInWatcherUpdate);
    EXPECT_FALSE(doomed.object);
    EXPECT_FALSE(doomed.recorder);
    EXPECT_THAT(Journal::Take(),
                ElementsAre("doomed.Start", "watcher.Start", "doomed.Update", "watcher.Update",
                            "doomed.OnDisable", "doomed.OnDestroy"));
    // The callback writes to a local of this test while watcher stays alive in the engine.
    // Clearing it keeps a later Update from writing to a variable that no longer exists.
    watcher.recorder->onUpdate = nullptr;
}

TEST_F(DestructionTest, DestroyImmediateTakesEffectAtOnce) {
    auto a = MakeRecorded("a");
    auto b = MakeRecorded("b");
    // a was created first and updates first, so b is destroyed between its Start and its Update:
    // b.Start is in the journal and b.Update is not.
    a.recorder->onUpdate = [object = b.object] { engine::DestroyImmediate(object); };
    Journal::Take();
    engine_.Step(0.1);
    // b was destroyed before its turn came.
    EXPECT_THAT(Journal::Take(),
                ElementsAre("a.Start", "b.Start", "a.Update", "b.OnDisable", "b.OnDestroy"));
    EXPECT_FALSE(b.object);
}

TEST_F(DestructionTest, DestroyingAComponentLeavesTheObject) {
    auto a = MakeRecorded("a");
    engine::Destroy(a.recorder);
    // Destroy only makes a request; the reference stays true until the Step below has carried it
    // out.
    EXPECT_TRUE(a.recorder);
    engine_.Step(0.1);
    EXPECT_FALSE(a.recorder);
    EXPECT_TRUE(a.object);
    EXPECT_FALSE(a.object->GetComponent<Recorder>());
    // A whole frame ran, yet there is no Start or Update, because the component was already
    // waiting for destruction when the frame began.
    EXPECT_THAT(Journal::Take(),
                ElementsAre("a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"));
}

TEST_F(DestructionTest, TransformCannotBeDestroyedAndRejectingItLosesNothing) {
    auto a = MakeRecorded("a");
    auto b = MakeRecorded("b");
    EXPECT_THROW(engine::DestroyImmediate(a.object->transform()), std::logic_error);
    // A valid request sits between the two refused ones. If the second throw damaged the list of
    // waiting objects, b would survive the Step below.
    engine::Destroy(b.object);
    EXPECT_THROW(engine::Destroy(a.object->transform()), std::logic_error);
    engine_.Step(0.1);
    EXPECT_TRUE(a.object);
    EXPECT_FALSE(b.object);
    // The frame is whole afterwards.
    engine_.Step(0.1);
    EXPECT_EQ(engine_.clock().frameCount, 2u);
}

TEST_F(DestructionTest, AbsentRefThrowsAndInsideUpdateTheFrameLogsAndGoesOn) {
    auto target = GameObject::Create("target");
    // A second reference to the same object, to show that destruction is seen through a copy and
    // not only through the reference handed to DestroyImmediate.
    Ref<GameObject> held = target;
    engine::DestroyImmediate(target);
    EXPECT_FALSE(held);
    EXPECT_EQ(held.get(), nullptr);
    EXPECT_EQ(held, nullptr);
    // Comparing or reading a dead reference gives null, while using the object through it, by
    // arrow or by star, throws.
    EXPECT_THROW(held->name(), MissingReferenceError);
    EXPECT_THROW(*held, MissingReferenceError);

    engine::ScopedLogCapture capture;
    auto faulty = MakeRecorded("faulty");
    auto next = MakeRecorded("next");
    // held is already dead when it is copied into the callback, so the arrow throws before SetName
    // is reached.
    faulty.recorder->onUpdate = [held] { held->SetName("never"); };
    Journal::Take();
    // Two frames show that a behaviour whose Update threw is not switched off: it is called again
    // in the second frame, and the message is logged twice.
    engine_.Step(0.1);
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("faulty.Start", "next.Start", "faulty.Update",
                                             "next.Update", "faulty.Update", "next.Update"));
    EXPECT_EQ(
        capture.Count("Update threw: The object of type engine::GameObject has been destroyed"),
        2u);
}

TEST_F(DestructionTest, BehaviourDestroyingItsOwnObjectInsideUpdate) {
    auto self = MakeRecorded("self");
    // sibling sits on the same object and writes under the same name, so self.Start,
    // self.OnDisable and self.OnDestroy come twice. self.Update comes once, since sibling is gone
    // before its turn.
    auto sibling = self.object->AddComponent<Recorder>();
    auto after = MakeRecorded("after");
    self.recorder->onUpdate = [object = self.object] {
        engine::DestroyImmediate(object);
        // Still running inside the destroyed behaviour; its memory lives to the frame's end.
        Journal::Add("returned");
    };
    Journal::Take();
    engine_.Step(0.1);
    // "returned" stands after both OnDestroy calls because DestroyImmediate finishes the whole
    // teardown before it gives control back to the callback.
    EXPECT_THAT(Journal::Take(),
                ElementsAre("self.Start", "self.Start", "after.Start", "self.Update",
                            "self.OnDisable", "self.OnDisable", "self.OnDestroy", "self.OnDestroy",
                            "returned", "after.Update"));
    EXPECT_FALSE(sibling);
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("after.Update"));
}

TEST_F(DestructionTest, DestroyingAParentDestroysItsChildren) {
    auto parent = MakeRecorded("parent");
    // The second argument is the parent's transform, so these three objects form a chain, and only
    // its top is passed to Destroy.
    auto child = MakeRecorded("child", &parent.object->transform());
    auto grandchild = MakeRecorded("grandchild", &child.object->transform());
    Journal::Take();
    engine::Destroy(parent.object);
    engine_.Step(0.1);
    // Teardown makes two passes, each from parent to child: first OnDisable for the whole chain,
    // then OnDestroy. By the parent's OnDestroy the grandchild is already disabled.
    EXPECT_THAT(Journal::Take(),
                ElementsAre("parent.OnDisable", "child.OnDisable", "grandchild.OnDisable",
                            "parent.OnDestroy", "child.OnDestroy", "grandchild.OnDestroy"));
    EXPECT_FALSE(child.object);
    EXPECT_FALSE(grandchild.recorder);
    EXPECT_EQ(engine_.activeScene().rootCount(), 0u);
}

// Once Destroy has been asked, only the teardown calls reach the behaviour: no Start, Update,
// focus or pause call, whether it was asked for the behaviour, its object or an object above it,
// before the frame or by an earlier behaviour in the frame.
TEST_F(DestructionTest, WhatWaitsForDestructionGetsOnlyItsTeardown) {
    struct Case {
        const char* what;
        bool duringTheFrame;
        // Whether a frame runs first. Without it the child still has its Start ahead and the case
        // shows that Start is withheld; with it, that Update is.
        bool startedBefore;
        // Picks what to destroy. It is a function because the table is built before the objects
        // exist, and it returns the common base so that a case can name a component or an object.
        std::function<engine::Object&(Recorded& parent, Recorded& child)> target;
    };
    const Case cases[] = {
        {"the behaviour, before its first frame", false, false,
         [](Recorded&, Recorded& child) -> engine::Object& { return *child.recorder; }},
        {"its object, before its first frame", false, false,
         [](Recorded&, Recorded& child) -> engine::Object& { return *child.object; }},
        {"its parent, between frames", false, true,
         [](Recorded& parent, Recorded&) -> engine::Object& { return *parent.object; }},
        {"the behaviour, by an earlier Update", true, true,
         [](Recorded&, Recorded& child) -> engine::Object& { return *child.recorder; }},
        {"its parent, by an earlier Update", true, true,
         [](Recorded& parent, Recorded&) -> engine::Object& { return *parent.object; }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Made first so that its Update runs before the child's in the same frame.
        auto killer = MakeRecorded("killer");
        auto parent = MakeRecorded("parent");
        auto child = MakeRecorded("child", &parent.object->transform());
        if (test.startedBefore) {
            engine_.Step(0.1);
        }
        Journal::Take();
        engine::Object& target = test.target(parent, child);
        if (test.duringTheFrame) {
            killer.recorder->onUpdate = [&target] { engine::Destroy(target); };
        } else {
            engine::Destroy(target);
        }
        // Focus and pause changes wait for the next frame and are delivered at its start. A
        // Destroy asked above therefore comes before the delivery, one asked in killer's Update
        // after it.
        engine_.SetApplicationFocus(false);
        engine_.SetApplicationPause(true);
        engine_.Step(0.1);
        std::vector<std::string> childCalls;
        for (const std::string& call : Journal::Take()) {
            if (call.starts_with("child.")) {
                childCalls.push_back(call);
            }
        }
        if (test.duringTheFrame) {
            // The focus and pause calls came before the destruction was asked.
            EXPECT_THAT(childCalls, ElementsAre("child.Focus(false)", "child.Pause(true)",
                                                "child.OnDisable", "child.OnDestroy"));
        } else {
            EXPECT_THAT(childCalls, ElementsAre("child.OnDisable", "child.OnDestroy"));
        }
        // killer goes first because its callback may hold a plain reference to an object that is
        // gone by now, and the clean-up Step below would run it.
        engine::DestroyImmediate(killer.object);
        // In the cases that chose the parent as target it has been destroyed already.
        if (parent.object) {
            engine::DestroyImmediate(parent.object);
        }
        engine_.SetApplicationFocus(true);
        engine_.SetApplicationPause(false);
        // Delivers the restored focus and pause while none of this case's objects are left.
        // Without it they would still be waiting and would reach the objects of the next case.
        engine_.Step(0);
    }
}

TEST_F(DestructionTest, OnDestroyMayCreateAndDestroyOtherObjects) {
    auto victim = MakeRecorded("victim");
    auto bystander = MakeRecorded("bystander");
    auto child = MakeRecorded("child", &victim.object->transform());
    Ref<GameObject> created;
    // created is captured by reference so that the test can look at the new object after the
    // teardown.
    victim.recorder->onDestroy = [&created, other = bystander.object] {
        engine::DestroyImmediate(other);
        created = GameObject::Create("created");
        created->AddComponent<Recorder>();
    };
    // A child's OnDestroy destroying its own, already dying, parent changes nothing.
    child.recorder->onDestroy = [parent = victim.object] { engine::DestroyImmediate(parent); };
    Journal::Take();

    engine::DestroyImmediate(victim.object);
    // victim and child are both disabled before either OnDestroy. victim's callback then runs to
    // its end, with bystander's full teardown and created's first calls inside it, and only after
    // that does child get its OnDestroy.
    EXPECT_THAT(Journal::Take(),
                ElementsAre("victim.OnDisable", "child.OnDisable", "victim.OnDestroy",
                            "bystander.OnDisable", "bystander.OnDestroy", "created.Awake",
                            "created.OnEnable", "child.OnDestroy"));
    EXPECT_FALSE(bystander.object);
    ASSERT_TRUE(created);
    // An object made in the middle of a teardown gets its Start and Update in the next frame like
    // any other.
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), ElementsAre("created.Start", "created.Update"));
}

TEST_F(DestructionTest, ChildOnDestroyDestroyingItsLiveParentRunsEachOnDestroyOnce) {
    auto parent = MakeRecorded("parent");
    auto child = MakeRecorded("child", &parent.object->transform());
    // Only the child is being destroyed, so its parent is still alive when this runs. The nested
    // teardown of the parent must not reach the child again, or child.OnDestroy would be journaled
    // twice.
    child.recorder->onDestroy = [object = parent.object] { engine::DestroyImmediate(object); };
    Journal::Take();
    engine::DestroyImmediate(child.object);
    EXPECT_THAT(Journal::Take(), ElementsAre("child.OnDisable", "child.OnDestroy",
                                             "parent.OnDisable", "parent.OnDestroy"));
    EXPECT_FALSE(parent.object);
    // An empty journal after another frame shows that neither object was left waiting for a second
    // teardown.
    engine_.Step(0.1);
    EXPECT_THAT(Journal::Take(), IsEmpty());
}

TEST_F(DestructionTest, AddingAComponentToADyingObjectIsAClearError) {
    engine::ScopedLogCapture capture;
    auto dying = MakeRecorded("dying");
    // The exception leaves the callback inside OnDestroy. The engine logs it, so the
    // DestroyImmediate call below returns normally.
    dying.recorder->onDestroy = [object = dying.object] { object->AddComponent<Recorder>(); };
    engine::DestroyImmediate(dying.object);
    EXPECT_TRUE(capture.Contains(
        "OnDestroy threw: Cannot add a component to the destroyed object 'dying'"));
    // The journal was not emptied after the setup, so Awake and OnEnable are listed. There is no
    // second Awake, which shows that the refused component never came to life.
    EXPECT_THAT(Journal::Take(),
                ElementsAre("dying.Awake", "dying.OnEnable", "dying.OnDisable", "dying.OnDestroy"));
}

}  // namespace
}  // namespace engine_test

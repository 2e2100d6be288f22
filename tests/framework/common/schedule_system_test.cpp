/*
 * Drives the task scheduler through an Engine, moving time by hand with Step and checking which
 * actions ran and where their records went. HandScheduleTask puts a record in m_TaskList (game
 * time) or m_IgnoreTimeTaskList (real time) and returns its number; finished, cancelled and
 * ownerless records move to m_PoolList for reuse. The base fixture gathers recorded arguments in
 * one vector, so the order across both lists can be compared. The owner tests add a component
 * whose task points back at it, then destroy the component or its game object before that task can
 * run.
 */
#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/common/ScheduleSystem.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace {

// Holds the engine and the journal of calls for one test. GoogleTest builds a new fixture for each
// test, and the exact task numbers and clock times expected below count on starting afresh with
// it.
class ScheduleSystemTest : public ::testing::Test {
  protected:
    // Records each call's argument.
    std::function<void(const std::any&)> Record() {
        // The cast throws std::bad_any_cast unless the argument holds exactly a std::string, which
        // is why callers pass std::string("a") and not a bare literal.
        return [this](const std::any& arg) { calls.push_back(std::any_cast<std::string>(arg)); };
    }

    engine::Engine engine;
    std::vector<std::string> calls;
};

}  // namespace

// Both lists share one counter: the game-time task gets 1 and the real-time task gets 2. The
// manager's object lives in the scene that survives scene loads.
TEST_F(ScheduleSystemTest, CreatesItsManagerAndNumbersTasksFromOne) {
    EXPECT_EQ(ScheduleSystem::HandScheduleTask(Record(), std::string("a"), false, 1), 1);
    EXPECT_EQ(ScheduleSystem::HandScheduleTask(Record(), std::string("b"), true, 1), 2);
    EXPECT_EQ(ScheduleSystem::Instance()->gameObject().name(), "ScheduleSystem");
    EXPECT_EQ(&ScheduleSystem::Instance()->gameObject().scene(), &engine.dontDestroyOnLoadScene());
    EXPECT_EQ(ScheduleSystem::Instance()->m_TaskList.size(), 1u);
    EXPECT_EQ(ScheduleSystem::Instance()->m_IgnoreTimeTaskList.size(), 1u);
}

// Four steps of 0.5 bring real time to exactly 2, which is not yet due because the comparison is
// strict; the extra 0.01 passes it. Game time stays at 0 through the frozen steps, so the game
// task waits until the scale is back at 1 and a step of 2.5 passes its delay of 2.
TEST_F(ScheduleSystemTest, GameTimeStopsWithTheTimeScaleRealTimeDoesNot) {
    ScheduleSystem::HandScheduleTask(Record(), std::string("game"), false, 2);
    ScheduleSystem::HandScheduleTask(Record(), std::string("real"), true, 2);
    engine.SetTimeScale(0);
    for (int i = 0; i < 4; ++i) {
        engine.Step(0.5);
    }
    EXPECT_TRUE(calls.empty());  // exactly 2 seconds is not past the due time
    engine.Step(0.01);
    EXPECT_EQ(calls, std::vector<std::string>{"real"});
    for (int i = 0; i < 10; ++i) {
        engine.Step(1);
    }
    EXPECT_EQ(calls, std::vector<std::string>{"real"});
    engine.SetTimeScale(1);
    engine.Step(2.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"real", "game"}));
}

// The task is created at game time 0.1 and is due at 0.1. The frozen frame leaves the clock at
// 0.1, which is not past the due time, so the action waits for the frame that reaches 0.2.
TEST_F(ScheduleSystemTest, ZeroDelayRunsOnTheNextFrameThatAdvancesTime) {
    ScheduleSystem::Instance();
    engine.Step(0.1);
    ScheduleSystem::HandScheduleTask(Record(), std::string("now"), false, 0);
    EXPECT_TRUE(calls.empty());
    engine.SetTimeScale(0);
    engine.Step(0.1);
    EXPECT_TRUE(calls.empty());
    engine.SetTimeScale(1);
    engine.Step(0.1);
    EXPECT_EQ(calls, std::vector<std::string>{"now"});
}

// After Step(1) all five tasks are due, yet a frame runs one from each list, the real-time list
// first. Within a list the scheduling order decides, not the due time: "g1 late" (0.5) runs before
// "g2 early" (0.1).
TEST_F(ScheduleSystemTest, DueTasksRunOnePerListPerFrameInSchedulingOrder) {
    ScheduleSystem::HandScheduleTask(Record(), std::string("g1 late"), false, 0.5f);
    ScheduleSystem::HandScheduleTask(Record(), std::string("g2 early"), false, 0.1f);
    ScheduleSystem::HandScheduleTask(Record(), std::string("r1"), true, 0.2f);
    ScheduleSystem::HandScheduleTask(Record(), std::string("g3"), false, 0.3f);
    ScheduleSystem::HandScheduleTask(Record(), std::string("r2"), true, 0.2f);
    engine.Step(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"r1", "g1 late"}));
    engine.Step(0.01);
    EXPECT_EQ(calls, (std::vector<std::string>{"r1", "g1 late", "r2", "g2 early"}));
    engine.Step(0.01);
    EXPECT_EQ(calls, (std::vector<std::string>{"r1", "g1 late", "r2", "g2 early", "g3"}));
}

// Follows one record from the game-time list to the pool and into the real-time list. The shared
// pointer taken from the pool lets the test compare identity, not just contents.
TEST_F(ScheduleSystemTest, RecordsGoBackToThePoolAndAreReused) {
    ScheduleSystem::HandScheduleTask(nullptr, {}, false, 0);  // no action: pooled silently
    engine.Step(0.1);
    ScheduleSystem& system = *ScheduleSystem::Instance();
    ASSERT_EQ(system.m_PoolList.size(), 1u);
    const std::shared_ptr<ScheduleTask> pooled = system.m_PoolList.front();
    EXPECT_EQ(pooled->ID, -1);
    EXPECT_FALSE(pooled->m_Start);
    EXPECT_TRUE(system.m_TaskList.empty());

    // The task without an action used up number 1, so this one gets 2. Reuse has to overwrite the
    // old state: the record changes clocks, its creation time is 0.1 after the one step, and its
    // due time is 0.1 + 1 = 1.1.
    EXPECT_EQ(ScheduleSystem::HandScheduleTask(Record(), std::string("again"), true, 1), 2);
    EXPECT_TRUE(system.m_PoolList.empty());
    ASSERT_EQ(system.m_IgnoreTimeTaskList.size(), 1u);
    EXPECT_EQ(system.m_IgnoreTimeTaskList.front(), pooled);
    EXPECT_EQ(pooled->ID, 2);
    EXPECT_TRUE(pooled->m_IgnoreTimeScale);
    EXPECT_FLOAT_EQ(pooled->m_CreateTime, 0.1f);
    EXPECT_FLOAT_EQ(pooled->m_HandleTime, 1.1f);
}

// An action that throws is logged and its record stays in the list, so it is tried again on the
// next frame. Attempts 1 and 2 fail, attempt 3 succeeds in the third frame and schedules the
// follow-up, which runs in the fourth.
TEST_F(ScheduleSystemTest, AFailingActionRunsAgainAndActionsMayScheduleMore) {
    int attempts = 0;
    ScheduleSystem::HandScheduleTask(
        [&](const std::any&) {
            if (++attempts < 3) {
                throw std::runtime_error("not yet");
            }
            ScheduleSystem::HandScheduleTask(Record(), std::string("follow-up"), false, 0);
        },
        {}, false, 0);
    engine::ScopedLogCapture log;
    engine.Step(0.1);
    engine.Step(0.1);
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(log.Contains("not yet"));
    EXPECT_EQ(ScheduleSystem::Instance()->m_TaskList.size(), 1u);
    engine.Step(0.1);
    EXPECT_EQ(attempts, 3);
    EXPECT_TRUE(calls.empty());  // the follow-up waits for the next walk
    engine.Step(0.1);
    EXPECT_EQ(calls, std::vector<std::string>{"follow-up"});
}

namespace {

// A component whose task captures `this`, as game code writes it: reaching a destroyed one reads
// freed memory, which AddressSanitizer reports.
class Ticker : public engine::Behaviour {
  public:
    // The owner is passed apart from the captured `this`, so a test can tie the task to the
    // component or to its game object. `ticks` has to be set before the task runs, since the
    // action dereferences it.
    std::int32_t ScheduleTick(const engine::Object& owner, bool ignoreTimeScale, float delay) {
        return ScheduleSystem::HandScheduleTask(
            owner, [this](const std::any&) { ticks->push_back(label); }, {}, ignoreTimeScale,
            delay);
    }

    std::vector<std::string>* ticks = nullptr;
    std::string label = "tick";
};

// One way of losing an owner. The table below fills the fields by position, so their order
// matters.
struct OwnerCase {
    const char* name;
    bool ownerIsObject;  // else the component itself
    bool immediate;      // DestroyImmediate, else Destroy at the end of the frame
    bool ignoreTimeScale;
};

class OwnedTaskTest : public ScheduleSystemTest, public ::testing::WithParamInterface<OwnerCase> {
  protected:
    // Gives each ticker a game object of its own, so destroying one ticker's object leaves the
    // other alive.
    engine::Ref<Ticker> MakeTicker(const std::string& label) {
        auto ticker = engine::GameObject::Create(label)->AddComponent<Ticker>();
        ticker->ticks = &calls;
        ticker->label = label;
        return ticker;
    }
};

}  // namespace

// Both tasks share a list and a due time, with the doomed one scheduled first. If dropping it used
// up the frame's single run, "kept" would not appear after the first full step.
TEST_P(OwnedTaskTest, ATaskIsDroppedWithItsOwnerAndItsRecordPooled) {
    const OwnerCase& c = GetParam();
    ScheduleSystem& system = *ScheduleSystem::Instance();
    engine::Ref<Ticker> gone = MakeTicker("gone");
    engine::Ref<Ticker> kept = MakeTicker("kept");
    const engine::Object& goneOwner =
        c.ownerIsObject ? static_cast<const engine::Object&>(gone->gameObject()) : *gone;
    gone->ScheduleTick(goneOwner, c.ignoreTimeScale, 0.5f);
    kept->ScheduleTick(*kept, c.ignoreTimeScale, 0.5f);
    // This has to be the same object that was passed as the owner above; only a non-const
    // reference is new, because destroying needs one.
    engine::Object& victim = c.ownerIsObject ? static_cast<engine::Object&>(gone->gameObject())
                                             : static_cast<engine::Object&>(*gone);
    if (c.immediate) {
        engine::Engine::Current().DestroyImmediate(victim);
    } else {
        engine::Engine::Current().Destroy(victim);
        // Time reaches 0.1 here, short of the 0.5 delay, so neither task can run before the owner
        // is gone.
        engine.Step(0.1);  // destroyed at this frame's end
    }
    ASSERT_FALSE(gone);
    engine.Step(1);  // both are due; the dropped one does not take the frame's run
    EXPECT_EQ(calls, std::vector<std::string>{"kept"});
    // A second step shows that the finished task does not run again and that the dropped one does
    // not come back.
    engine.Step(1);
    EXPECT_EQ(calls, std::vector<std::string>{"kept"});
    EXPECT_TRUE(system.m_TaskList.empty());
    EXPECT_TRUE(system.m_IgnoreTimeTaskList.empty());
    ASSERT_EQ(system.m_PoolList.size(), 2u);
    for (const auto& record : system.m_PoolList) {
        EXPECT_EQ(record->ID, -1);
        EXPECT_FALSE(record->m_Owner.has_value());
    }
}

// The generator turns `name` into the last part of the test name, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Owners, OwnedTaskTest,
    ::testing::Values(OwnerCase{"ComponentDestroyedAtOnce", false, true, false},
                      OwnerCase{"ComponentDestroyedAtFrameEnd", false, false, false},
                      OwnerCase{"ObjectDestroyedAtOnce", true, true, false},
                      OwnerCase{"ObjectDestroyedAtFrameEndRealTime", true, false, true},
                      OwnerCase{"ComponentDestroyedAtOnceRealTime", false, true, true}),
    [](const ::testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

// MakeTicker does not read GetParam, so this fixture also works under TEST_F, where no parameter
// exists.
TEST_F(OwnedTaskTest, AnOwnerDestroyedByTheOtherClocksTaskInTheSameFrameIsNotCalled) {
    engine::Ref<Ticker> victim = MakeTicker("victim");
    ScheduleSystem::HandScheduleTask(
        [&](const std::any&) { engine::Engine::Current().DestroyImmediate(victim->gameObject()); },
        {}, true, 0.5f);
    victim->ScheduleTick(*victim, false, 0.5f);
    engine.Step(1);  // the real-time list runs first and destroys the game-time task's owner
    EXPECT_FALSE(victim);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(ScheduleSystem::Instance()->m_TaskList.empty());
}

// The two tasks get numbers 1 and 2. Cancelling returns true just for a task that is still
// waiting; for one already cancelled, already run or never scheduled it returns false. Both
// records end in the pool, and the next task takes one of them but gets the new number 3.
TEST_F(ScheduleSystemTest, CancellingByNumberDropsOnlyAWaitingTask) {
    const std::int32_t cancelled =
        ScheduleSystem::HandScheduleTask(Record(), std::string("cancelled"), false, 0.5f);
    const std::int32_t runs =
        ScheduleSystem::HandScheduleTask(Record(), std::string("runs"), true, 0);
    EXPECT_TRUE(ScheduleSystem::CancelScheduleTask(cancelled));
    EXPECT_FALSE(ScheduleSystem::CancelScheduleTask(cancelled));  // already gone
    EXPECT_FALSE(ScheduleSystem::CancelScheduleTask(99));         // never scheduled
    engine.Step(1);
    engine.Step(1);
    EXPECT_EQ(calls, std::vector<std::string>{"runs"});
    EXPECT_FALSE(ScheduleSystem::CancelScheduleTask(runs));  // has run
    EXPECT_EQ(ScheduleSystem::Instance()->m_PoolList.size(), 2u);
    // The cancelled record is reused as the Part's pool rule says, and numbers keep growing.
    EXPECT_EQ(ScheduleSystem::HandScheduleTask(Record(), std::string("next"), false, 0), 3);
    EXPECT_EQ(ScheduleSystem::Instance()->m_PoolList.size(), 1u);
}

TEST_F(ScheduleSystemTest, AnActionMayCancelItsOwnTaskAndScheduleAnother) {
    std::int32_t self = 0;
    // The action captures `self` by reference and reads it later, during Step, when the returned
    // number has been stored. Capturing by value would copy the initial 0.
    self = ScheduleSystem::HandScheduleTask(
        [&](const std::any& arg) {
            EXPECT_TRUE(ScheduleSystem::CancelScheduleTask(self));
            // Reuses the record just freed; it must not be pooled again when this action returns.
            ScheduleSystem::HandScheduleTask(Record(), std::any_cast<std::string>(arg), false, 0);
        },
        std::string("after self-cancel"), false, 0);
    engine.Step(0.1);
    // If the record were pooled again after the action returned, the newly scheduled task would
    // vanish from this list. The argument is also read after the cancellation, so it must outlive
    // the record's release.
    EXPECT_EQ(ScheduleSystem::Instance()->m_TaskList.size(), 1u);
    engine.Step(0.1);
    EXPECT_EQ(calls, std::vector<std::string>{"after self-cancel"});
}

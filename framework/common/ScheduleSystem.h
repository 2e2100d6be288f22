#pragma once
// One-shot delayed calls for the game code, in game time (stopped while the time scale is 0) or
// real time. Each frame runs at most one due task per clock, in the order they were scheduled.
// A task may name its owner (a scene object or component): it is dropped, never run, once the
// owner is destroyed, so an action capturing the owner's `this` cannot reach freed memory.
// Main thread only.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/common/ScheduleTask.h"
#include "framework/core/SingletonMono.h"

class ScheduleSystem : public SingletonMono<ScheduleSystem> {
  public:
    using TaskList = std::vector<std::shared_ptr<ScheduleTask>>;

    // Calls handleAction with handleArgs in the first frame whose clock is past handleTime
    // seconds from now (a delay of 0: the next frame that advances it); answers the task's number
    // (1, 2, ...; never reused). The manager is made on first use. An empty action is pooled
    // unrun when due; an action that throws leaves its task waiting, to be called next frame.
    static std::int32_t HandScheduleTask(std::function<void(const std::any&)> handleAction,
                                         std::any handleArgs, bool ignoreTimeScale,
                                         float handleTime);
    // The same, tied to owner: once owner is destroyed the task is dropped without running.
    static std::int32_t HandScheduleTask(const engine::Object& owner,
                                         std::function<void(const std::any&)> handleAction,
                                         std::any handleArgs, bool ignoreTimeScale,
                                         float handleTime);
    // Drops the waiting task of that number; answers whether one was waiting (a task that has
    // run, was cancelled or was dropped with its owner is not). A running action may cancel its
    // own task.
    static bool CancelScheduleTask(std::int32_t taskId);

    bool DontDestory() const override { return true; }

    // Waiting tasks of real time and of game time, in the order they were scheduled, and the
    // free records that the next tasks reuse.
    TaskList m_IgnoreTimeTaskList;
    TaskList m_TaskList;
    TaskList m_PoolList;

  protected:
    void OnAwake() override {}
    void BeforOnDestroy() override {}
    void Update() override;

  private:
    std::int32_t Schedule(std::function<void(const std::any&)> handleAction, std::any handleArgs,
                          bool ignoreTimeScale, float handleTime,
                          std::optional<engine::LifetimeToken> owner);
    bool Cancel(std::int32_t taskId);
    // Pools every task of the list whose owner is gone.
    void DropOrphans(TaskList& list);
    void Pool(TaskList& list, const std::shared_ptr<ScheduleTask>& task);
    // Runs the first task of the list that is due on this clock, if any.
    void RunFirstDue(TaskList& list, float clock);

    std::int32_t TaskID = 0;
    float m_IgnoreTimer = 0;
    float m_Timer = 0;
};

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

    // Calls handleAction with handleArgs once the task's clock has passed handleTime seconds
    // from now; answers the task's number (1, 2, ...; never reused).
    static std::int32_t HandScheduleTask(std::function<void(const std::any&)> handleAction,
                                         std::any handleArgs, bool ignoreTimeScale,
                                         float handleTime);
    // The same, tied to owner: once owner is destroyed the task is dropped without running.
    static std::int32_t HandScheduleTask(const engine::Object& owner,
                                         std::function<void(const std::any&)> handleAction,
                                         std::any handleArgs, bool ignoreTimeScale,
                                         float handleTime);
    // Drops the waiting task of that number; answers whether one was waiting (a task that has
    // run, was cancelled or was dropped with its owner is not).
    static bool CancelScheduleTask(std::int32_t taskId);

    bool DontDestory() const override { return true; }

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

#pragma once
// One-shot delayed calls for the game code, in game time (stopped while the time scale is 0) or
// real time. Each frame runs at most one due task per clock, in the order they were scheduled.
// Main thread only.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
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
                          bool ignoreTimeScale, float handleTime);
    // Runs the first task of the list that is due on this clock, if any.
    void RunFirstDue(TaskList& list, float clock);

    std::int32_t TaskID = 0;
    float m_IgnoreTimer = 0;
    float m_Timer = 0;
};

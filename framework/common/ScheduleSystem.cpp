#include "framework/common/ScheduleSystem.h"

#include <algorithm>

#include "platform/engine.h"

std::int32_t ScheduleSystem::HandScheduleTask(std::function<void(const std::any&)> handleAction,
                                              std::any handleArgs, bool ignoreTimeScale,
                                              float handleTime) {
    return Instance()->Schedule(std::move(handleAction), std::move(handleArgs), ignoreTimeScale,
                                handleTime);
}

std::int32_t ScheduleSystem::Schedule(std::function<void(const std::any&)> handleAction,
                                      std::any handleArgs, bool ignoreTimeScale, float handleTime) {
    ++TaskID;
    std::shared_ptr<ScheduleTask> task;
    const auto free =
        std::find_if(m_PoolList.begin(), m_PoolList.end(),
                     [](const std::shared_ptr<ScheduleTask>& record) { return !record->m_Start; });
    if (free != m_PoolList.end()) {
        task = *free;
        m_PoolList.erase(free);
    } else {
        task = std::make_shared<ScheduleTask>();
    }
    (ignoreTimeScale ? m_IgnoreTimeTaskList : m_TaskList).push_back(task);
    task->m_IgnoreTimeScale = ignoreTimeScale;
    task->m_HandleArgs = std::move(handleArgs);
    task->m_HandleAction = std::move(handleAction);
    task->m_Start = true;
    task->m_CreateTime = ignoreTimeScale ? m_IgnoreTimer : m_Timer;
    task->m_HandleTime = task->m_CreateTime + handleTime;
    task->ID = TaskID;
    return TaskID;
}

void ScheduleSystem::Update() {
    m_IgnoreTimer += static_cast<float>(engine::Time::unscaledDeltaTime());
    m_Timer += static_cast<float>(engine::Time::deltaTime());
    RunFirstDue(m_IgnoreTimeTaskList, m_IgnoreTimer);
    RunFirstDue(m_TaskList, m_Timer);
}

void ScheduleSystem::RunFirstDue(TaskList& list, float clock) {
    const auto due = std::find_if(
        list.begin(), list.end(),
        [clock](const std::shared_ptr<ScheduleTask>& task) { return clock > task->m_HandleTime; });
    if (due == list.end()) {
        return;
    }
    const std::shared_ptr<ScheduleTask> task = *due;
    if (task->m_HandleAction) {
        // A throwing action leaves its task waiting, so it runs again next frame. The action may
        // schedule more tasks, which only appends to the lists.
        const auto action = task->m_HandleAction;
        action(task->m_HandleArgs);
    }
    task->Release();
    list.erase(std::find(list.begin(), list.end(), task));
    m_PoolList.push_back(task);
}

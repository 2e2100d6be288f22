/*
 * Runs delayed calls from the frame update on two clocks, one adding up scaled frame time and one
 * unscaled. The static functions forward to the single instance, where Schedule reuses a pooled
 * record or makes a new one and appends it to the list of its clock. Update advances both clocks
 * and then, list by list, drops tasks whose owner is gone and runs the first due one. Run,
 * cancelled and orphaned records all return through Pool, which clears them for reuse.
 */
#include "framework/common/ScheduleSystem.h"

#include <algorithm>
#include <iterator>

#include "platform/engine.h"

std::int32_t ScheduleSystem::HandScheduleTask(std::function<void(const std::any&)> handleAction,
                                              std::any handleArgs, bool ignoreTimeScale,
                                              float handleTime) {
    return Instance()->Schedule(std::move(handleAction), std::move(handleArgs), ignoreTimeScale,
                                handleTime, std::nullopt);
}

std::int32_t ScheduleSystem::HandScheduleTask(const engine::Object& owner,
                                              std::function<void(const std::any&)> handleAction,
                                              std::any handleArgs, bool ignoreTimeScale,
                                              float handleTime) {
    return Instance()->Schedule(std::move(handleAction), std::move(handleArgs), ignoreTimeScale,
                                handleTime, owner.lifetime());
}

bool ScheduleSystem::CancelScheduleTask(std::int32_t taskId) {
    return Instance()->Cancel(taskId);
}

std::int32_t ScheduleSystem::Schedule(std::function<void(const std::any&)> handleAction,
                                      std::any handleArgs, bool ignoreTimeScale, float handleTime,
                                      std::optional<engine::LifetimeToken> owner) {
    // Counted up before use, so the first task gets 1 and no live task shares the -1 of a released
    // record.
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
    // The due time is absolute on the task's own clock: at clock 10 a delay of 2.5 gives 12.5.
    task->m_HandleTime = task->m_CreateTime + handleTime;
    task->ID = TaskID;
    task->m_Owner = std::move(owner);
    return TaskID;
}

bool ScheduleSystem::Cancel(std::int32_t taskId) {
    for (TaskList* list : {&m_IgnoreTimeTaskList, &m_TaskList}) {
        const auto found = std::find_if(
            list->begin(), list->end(),
            [taskId](const std::shared_ptr<ScheduleTask>& task) { return task->ID == taskId; });
        if (found != list->end()) {
            // The function must return right after this call, because the erase inside Pool
            // invalidates found.
            Pool(*list, *found);
            return true;
        }
    }
    return false;
}

void ScheduleSystem::DropOrphans(TaskList& list) {
    // Orphans are collected first because Pool erases from the list, which would upset a walk over
    // it.
    TaskList orphans;
    std::copy_if(list.begin(), list.end(), std::back_inserter(orphans),
                 [](const std::shared_ptr<ScheduleTask>& task) { return task->OwnerGone(); });
    for (const auto& task : orphans) {
        Pool(list, task);
    }
}

void ScheduleSystem::Pool(TaskList& list, const std::shared_ptr<ScheduleTask>& task) {
    // Holds its own pointer because task may refer to an element of the list itself, as in Cancel,
    // and the erase below would change or destroy that element.
    const std::shared_ptr<ScheduleTask> kept = task;
    kept->Release();
    // The task must be in this list: erasing the end iterator is undefined.
    list.erase(std::find(list.begin(), list.end(), kept));
    m_PoolList.push_back(kept);
}

void ScheduleSystem::Update() {
    m_IgnoreTimer += static_cast<float>(engine::Time::unscaledDeltaTime());
    m_Timer += static_cast<float>(engine::Time::deltaTime());
    RunFirstDue(m_IgnoreTimeTaskList, m_IgnoreTimer);
    RunFirstDue(m_TaskList, m_Timer);
}

void ScheduleSystem::RunFirstDue(TaskList& list, float clock) {
    // Checked right before each walk: the other list's action may just have destroyed an owner.
    DropOrphans(list);
    // The comparison is strict, so a task with delay 0 waits until its clock moves. The order is
    // that of scheduling, not of due time: if the first task is due at 5 and the second at 3, a
    // frame at clock 6 runs the first and leaves the second for the next frame.
    const auto due = std::find_if(
        list.begin(), list.end(),
        [clock](const std::shared_ptr<ScheduleTask>& task) { return clock > task->m_HandleTime; });
    if (due == list.end()) {
        return;
    }
    // Copied out of the list because the action may schedule or cancel tasks, which can invalidate
    // due.
    const std::shared_ptr<ScheduleTask> task = *due;
    const std::int32_t id = task->ID;
    if (task->m_HandleAction) {
        // A throwing action leaves its task waiting, so it runs again next frame. The action may
        // schedule more tasks, which only appends to the lists.
        const auto action = task->m_HandleAction;
        // Action and arguments are called from copies, since an action that cancels its own task
        // makes Release clear both in the record while the call is still running.
        const std::any args = task->m_HandleArgs;
        action(args);
    }
    // The action may have cancelled its own task (and its record may serve a new one by now).
    if (task->ID == id) {
        Pool(list, task);
    }
}

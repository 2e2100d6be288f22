#pragma once
// One delayed call of the schedule system; free records wait in its pool for reuse.

#include <any>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/scene/object.h"

class ScheduleTask {
  public:
    std::int32_t ID = -1;
    bool m_Start = false;
    bool m_IgnoreTimeScale = false;
    float m_CreateTime = 0;
    float m_HandleTime = 0;
    std::any m_HandleArgs;
    std::function<void(const std::any&)> m_HandleAction;
    // Set for a task tied to a scene object or component: it is dropped once that owner is gone.
    std::optional<engine::LifetimeToken> m_Owner;

    bool OwnerGone() const { return m_Owner.has_value() && m_Owner->expired(); }

    // Clears the record for the pool.
    void Release() {
        m_Start = false;
        m_IgnoreTimeScale = false;
        m_HandleArgs.reset();
        m_HandleAction = nullptr;
        m_Owner.reset();
        ID = -1;
        m_CreateTime = 0;
        m_HandleTime = 0;
    }
};

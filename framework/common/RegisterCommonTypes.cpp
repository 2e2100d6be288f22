/*
 * Registers Global through its own RegisterType, and ScheduleSystem directly under the name
 * "ScheduleSystem".
 */
#include "framework/common/RegisterCommonTypes.h"

#include "framework/common/Global.h"
#include "framework/common/ScheduleSystem.h"
#include "platform/template.h"

void RegisterCommonTypes() {
    Global::RegisterType();
    engine::TypeRegistry::Instance().Register<ScheduleSystem>("ScheduleSystem");
}

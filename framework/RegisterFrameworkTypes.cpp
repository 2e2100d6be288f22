#include "framework/RegisterFrameworkTypes.h"

#include "framework/common/RegisterCommonTypes.h"
#include "framework/startup/RegisterStartupTypes.h"
#include "framework/ui/RegisterUiFrameworkTypes.h"
#include "platform/template.h"
#include "sdk/SDKMgr.h"

void RegisterFrameworkTypes() {
    RegisterCommonTypes();
    RegisterUiFrameworkTypes();
    RegisterStartupTypes();
    SDK::SDKMgr::RegisterType();
}

void RegisterAllTypes() {
    engine::RegisterEngineTypes();
    RegisterFrameworkTypes();
}

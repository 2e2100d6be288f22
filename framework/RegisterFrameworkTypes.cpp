#include "framework/RegisterFrameworkTypes.h"

#include "framework/common/RegisterCommonTypes.h"
#include "framework/ui/RegisterUiFrameworkTypes.h"
#include "sdk/SDKMgr.h"

void RegisterFrameworkTypes() {
    RegisterCommonTypes();
    RegisterUiFrameworkTypes();
    SDK::SDKMgr::RegisterType();
}

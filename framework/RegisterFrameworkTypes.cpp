/*
 * Joins the separate registration calls of the common, UI, start-up and SDK code into one, and
 * offers hosts a second call that puts the engine's types first.
 */
#include "framework/RegisterFrameworkTypes.h"

#include "framework/common/RegisterCommonTypes.h"
#include "framework/startup/RegisterStartupTypes.h"
#include "framework/ui/RegisterUiFrameworkTypes.h"
#include "platform/template.h"
#include "sdk/SDKMgr.h"
#include "sdk/ad/AdMgr.h"

void RegisterFrameworkTypes() {
    RegisterCommonTypes();
    RegisterUiFrameworkTypes();
    RegisterStartupTypes();
    SDK::SDKMgr::RegisterType();
    SDK::Ad::AdMgr::RegisterType();
}

void RegisterAllTypes() {
    engine::RegisterEngineTypes();
    RegisterFrameworkTypes();
}

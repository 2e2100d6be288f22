#include "framework/RegisterFrameworkTypes.h"

#include "framework/common/RegisterCommonTypes.h"
#include "framework/startup/DownLoadAsset.h"
#include "framework/startup/DownLoadPanel.h"
#include "framework/ui/RegisterUiFrameworkTypes.h"

void RegisterFrameworkTypes() {
    RegisterCommonTypes();
    RegisterUiFrameworkTypes();
    DownLoadAsset::RegisterType();
    DownLoadPanel::RegisterType();
}

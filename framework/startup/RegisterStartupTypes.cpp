/*
 * Calls each start-up component's own RegisterType; a new component for the first scene or a
 * template needs its line here.
 */
#include "framework/startup/RegisterStartupTypes.h"

#include "framework/startup/DownLoadAsset.h"
#include "framework/startup/DownLoadPanel.h"
#include "framework/startup/PrivacyPanel.h"
#include "framework/startup/SDKStartGame.h"

void RegisterStartupTypes() {
    SDKStartGame::RegisterType();
    PrivacyPanel::RegisterType();
    DownLoadAsset::RegisterType();
    DownLoadPanel::RegisterType();
}

#include "GameHome.h"

#include <string>

#include "GameContent.h"
#include "GameTable.h"
#include "HomePanel.h"
#include "framework/assets/SoundMgr.h"
#include "framework/ui/UIMgr.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "sdk/SDKMgr.h"

void GameHome::Awake() {
    engine::DontDestroyOnLoad(gameObject());
}

void GameHome::Start() {
    // The main scene follows the login: the SDK services start here, once, as a game starts them
    // once its player is known.
    SDK::SDKMgr::InitSDK(false, {});
    const GameTable table;
    const std::string line = table.HasID(kFirstLevel) ? table.LevelLine(kFirstLevel) : "";
    if (const engine::Ref<UIPanelBase> panel =
            UIMgr::Instance()->ShowUI(std::string(HomePanel::kTypeName), UI_LAYOT::UI1, 0)) {
        panel->Show(line);
    }
    SoundMgr::PlayBGM(std::string(kMusic), 1.0f, "wav");
    if (SoundMgr::IsBGMPlaying()) {
        engine::Log::Info("[game] music " + std::string(kMusic) + " playing");
    }
    engine::Log::Info("[game] home shown: " + std::string(kGameContentTitle) + " / " + line);
}

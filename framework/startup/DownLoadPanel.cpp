/*
 * Shows start-up progress and carries the player from the content check into the game scene. Event
 * handlers set the goal nowProcess and a few flags, while Update does the work over the frames: it
 * moves the shown value towards the goal, refreshes the texts, and after the login loads the scene
 * with its activation held back. The scene is let in by LoadSceneComplete once the goal has
 * reached 100. Awake adds the listeners and OnDestroy removes them, both from the table in
 * UiHandlers.
 */
#include "framework/startup/DownLoadPanel.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "framework/assets/AssetMgr.h"
#include "framework/codec/SocketDispatcher.h"
#include "framework/core/UIDispatcher.h"
#include "framework/startup/AssetDownload.h"
#include "framework/startup/DownloadMgr.h"
#include "framework/startup/StartupEvents.h"
#include "framework/startup/StartupLanguage.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/template.h"
#include "sdk/SDKMgr.h"
#include "sdk/config/SDKConfig.h"

void DownLoadPanel::RegisterType() {
    engine::TypeRegistry::Instance()
        .Register<DownLoadPanel>(std::string(kTypeName))
        .Field("imgLoading", &DownLoadPanel::imgLoading)
        .Field("txtLoad", &DownLoadPanel::txtLoad)
        .Field("txtTip", &DownLoadPanel::txtTip)
        .Field("txtDesc", &DownLoadPanel::txtDesc)
        .Field("txtUpdateTitle", &DownLoadPanel::txtUpdateTitle)
        .Field("txtUpdateDesc", &DownLoadPanel::txtUpdateDesc)
        .Field("txtConfim", &DownLoadPanel::txtConfim)
        .Field("txtNoticeTitle", &DownLoadPanel::txtNoticeTitle)
        .Field("txtNoticeDesc", &DownLoadPanel::txtNoticeDesc)
        .Field("txtNoticeConfim", &DownLoadPanel::txtNoticeConfim)
        .Field("m_LanguageIDs", &DownLoadPanel::m_LanguageIDs)
        .Field("UpdateWindow", &DownLoadPanel::UpdateWindow)
        .Field("NoticeWindow", &DownLoadPanel::NoticeWindow)
        .Field("btnOpenStore", &DownLoadPanel::btnOpenStore);
}

void DownLoadPanel::Awake() {
    // Has to exist before the first GetLanguage call, which reads through it without a test.
    m_LocalLanguageData.emplace();
    if (UpdateWindow) {
        UpdateWindow->SetActive(false);
    }
    if (NoticeWindow) {
        NoticeWindow->SetActive(false);
    }
    if (imgLoading) {
        // The width set in the template is taken as that of a full bar, so it must be read before
        // SetBarWidth(0) overwrites it.
        m_LoadingSizeX = imgLoading->rectTransform().sizeDelta().x;
    }
    SetBarWidth(0);
    if (btnOpenStore) {
        // The button's listener holds a reference and not a bare this, so a click after the panel
        // is gone does nothing.
        btnOpenStore->onClick.AddListener([self = engine::Ref<DownLoadPanel>(this)] {
            if (self) {
                self.get()->OpenStore();
            }
        });
    }
    // The language is chosen before the texts below are fetched, because GetLanguage switches on
    // it.
    m_LanguageEnum = StartupLanguage::Current();
    SetText(txtUpdateDesc, GetLanguage(5));
    SetText(txtUpdateTitle, GetLanguage(4));
    SetText(txtConfim, GetLanguage(3));
    SetText(txtNoticeConfim, GetLanguage(3));
    SetText(txtNoticeTitle, GetLanguage(14));
    ResterEvent();
}

void DownLoadPanel::OnDestroy() {
    RemoveEvent();
}

// Adding and removing both walk this one table, so an event entered here is also taken off again
// when the panel goes.
const std::vector<std::pair<std::string_view, DownLoadPanel::Handler>>&
DownLoadPanel::UiHandlers() {
    static const std::vector<std::pair<std::string_view, Handler>> handlers{
        {StartupEvents::ShowUpdateApp, &DownLoadPanel::ShowUpdateApp},
        {StartupEvents::UpdateProcess, &DownLoadPanel::UpdateProcess},
        {StartupEvents::EnterDecompress, &DownLoadPanel::EnterDecompress},
        {StartupEvents::EnterDownLoad, &DownLoadPanel::EnterDownLoad},
        {StartupEvents::StartLoginGame, &DownLoadPanel::StartLoginGame},
        {StartupEvents::LoginComplete, &DownLoadPanel::LoginComplete},
        {StartupEvents::ServerLoginNotice, &DownLoadPanel::ServerLoginNotice},
        {StartupEvents::RequestSeverData, &DownLoadPanel::RequestSeverData},
    };
    return handlers;
}

void DownLoadPanel::ResterEvent() {
    for (const auto& [event, handler] : UiHandlers()) {
        UIDispatcher::Instance().AddEventListener(event, UIDispatcher::Handler(this, handler));
    }
    SocketDispatcher::Instance().AddEventListener(
        StartupEvents::OffLineLogin,
        SocketDispatcher::OnActionHandler::Bind<&DownLoadPanel::OffLineLogin>(this));
    registered_ = true;
}

void DownLoadPanel::RemoveEvent() {
    // OnDestroy can come without Awake having registered anything, and a second call finds the
    // flag cleared; both do nothing. The handlers are built anew from the same object and method
    // as in ResterEvent, which is how the dispatchers are told which ones to drop.
    if (!registered_) {
        return;
    }
    registered_ = false;
    for (const auto& [event, handler] : UiHandlers()) {
        UIDispatcher::Instance().RemoveEventListener(event, UIDispatcher::Handler(this, handler));
    }
    SocketDispatcher::Instance().RemoveEventListener(
        StartupEvents::OffLineLogin,
        SocketDispatcher::OnActionHandler::Bind<&DownLoadPanel::OffLineLogin>(this));
}

void DownLoadPanel::Update() {
    const auto frame = static_cast<float>(engine::Time::deltaTime());
    ChangeTextDesc();

    const float w = std::clamp(5 * frame, 0.0f, 1.0f);
    m_UIProcess = nowProcess + (m_UIProcess - nowProcess) * w;
    // m_UIProcess is a percentage: 50 makes the bar half of m_LoadingSizeX wide. The label cuts
    // the fraction off, so 99.8 reads 99%.
    SetBarWidth(m_UIProcess / 100 * m_LoadingSizeX);
    SetText(txtLoad, std::to_string(static_cast<std::int32_t>(m_UIProcess)) + "%");

    if (m_StartLoad) {
        // The wait set up by LoginComplete runs on unscaled time, so a changed time scale does not
        // stretch it. The flag is cleared first, so the scene is requested once.
        m_WaitTime -= static_cast<float>(engine::Time::unscaledDeltaTime());
        if (m_WaitTime < 0) {
            m_StartLoad = false;
            asyncOperation = AssetMgr::LoadSceneAsyn(m_SceneName, true, nullptr);
            if (asyncOperation) {
                // Held back so that the loaded scene does not take over before the bar is full;
                // LoadSceneComplete lifts this.
                asyncOperation->SetAllowSceneActivation(false);
            }
        }
    }

    if (m_DownLoading) {
        m_UpdateDownCd += frame;
        // The sizes are written at intervals instead of in each frame; the timer starts again from
        // 0 after each refresh.
        if (m_UpdateDownCd > kDownloadStatusSeconds) {
            m_UpdateDownCd = 0;
            SetText(txtTip, DownloadStatus());
        }
    }

    if (asyncOperation) {
        const float progress = asyncOperation->progress();
        // A progress of 0.9 counts as full, since activation is still held back at this point.
        // Below that the percentage is whole: 0.45 gives 45.
        const float target = progress >= 0.9f
                                 ? 100.0f
                                 : static_cast<float>(static_cast<std::int32_t>(progress * 100));
        if (target > nowProcess) {
            // The goal climbs by 2 a frame however fast the scene loads, so from 20 to 100 takes
            // at least 40 frames. It can pass the target by a little: at 44 with a target of 45 it
            // goes to 46 and waits there.
            nowProcess += 2;
        }
        if (nowProcess >= 100 && m_Logined) {
            LoadSceneComplete();
        }
    }
}

void DownLoadPanel::ChangeTextDesc() {
    // The timer runs down to below 0, then the next text is shown and the timer set again. The
    // index moves on before it is used and wraps at the end: with three texts, 2 becomes 3 and
    // then 0. An empty list leaves the label alone.
    m_ChangeLanguageTimer -= static_cast<float>(engine::Time::deltaTime());
    if (m_ChangeLanguageTimer >= 0 || m_LanguageIDs.empty()) {
        return;
    }
    m_ChangeLanguageTimer = kTipSeconds;
    ++m_LanguageIDIndex;
    if (m_LanguageIDIndex >= static_cast<std::int32_t>(m_LanguageIDs.size())) {
        m_LanguageIDIndex = 0;
    }
    SetText(txtDesc, GetLanguage(m_LanguageIDs[static_cast<std::size_t>(m_LanguageIDIndex)]));
}

void DownLoadPanel::LoadSceneComplete() {
    m_LoadSceneComplete = true;
    // Activation must be allowed before the operation is let go. The reset also closes the branch
    // in Update that calls this, so it runs once per load.
    asyncOperation->SetAllowSceneActivation(true);
    asyncOperation.reset();
    CreateGameObject(kHotTemplate);
}

std::string DownLoadPanel::GetLanguage(std::int32_t id) const {
    switch (m_LanguageEnum) {
        case 0:
            return m_LocalLanguageData->GetChinese(id);
        case 1:
            return m_LocalLanguageData->GetEnglish(id);
        case 2:
            return m_LocalLanguageData->GetOldChinese(id);
        default:
            // An unknown language gives empty texts, not a failure.
            return {};
    }
}

std::string DownLoadPanel::GetMB(float size) {
    char text[64];
    // One division by 1024 makes megabytes of a size in kilobytes: 2560 reads 2.5MB. Anything
    // under 0.1 is raised to it, so 0 reads 0.1MB.
    std::snprintf(text, sizeof text, "%.1fMB", static_cast<double>(std::max(size / 1024, 0.1f)));
    return text;
}

std::string DownLoadPanel::DownloadStatus() const {
    const AssetDownload& coordinator = *AssetDownload::Instance();
    return m_DownDesc + " " + GetMB(static_cast<float>(coordinator.TotalCompleteSize)) + "/" +
           GetMB(static_cast<float>(coordinator.TotalSize));
}

void DownLoadPanel::OpenStore() {
    SDK::SDKMgr::OpenChanel(SDK::Config::SDKConfig::PackageName());
}

void DownLoadPanel::ShowUpdateApp(std::any /*p*/) {
    if (UpdateWindow) {
        UpdateWindow->SetActive(true);
    }
}

void DownLoadPanel::UpdateProcess(std::any p) {
    // Takes a fraction and keeps a percentage: 0.25 becomes 25. Anything but a float in p makes
    // the cast throw std::bad_any_cast.
    nowProcess = std::any_cast<float>(p) * 100;
}

void DownLoadPanel::EnterDecompress(std::any /*p*/) {
    SetText(txtTip, GetLanguage(1));
    ResetProgress();
}

void DownLoadPanel::EnterDownLoad(std::any /*p*/) {
    m_DownLoading = true;
    // Fetched before DownloadStatus is called, which puts it in front of the sizes, and kept so
    // that later refreshes need no lookup.
    m_DownDesc = GetLanguage(2);
    SetText(txtTip, DownloadStatus());
    ResetProgress();
}

void DownLoadPanel::StartLoginGame(std::any /*p*/) {
    // From here on the goal jumps to fixed marks, as the login has no measured progress: 10 here,
    // 30 in RequestSeverData and 20 in LoginComplete, from where the scene load counts up.
    nowProcess = 10;
    CreateGameObject(kLoginTemplate);
    DownloadMgr::EnterGame = true;
}

void DownLoadPanel::RequestSeverData(std::any /*p*/) {
    nowProcess = 30;
}

void DownLoadPanel::LoginComplete(std::any /*p*/) {
    // Two flags with different jobs: m_Logined is the condition for entering the scene at 100,
    // while m_StartLoad starts the countdown in Update that requests it.
    m_Logined = true;
    SetText(txtTip, std::string());
    m_StartLoad = true;
    nowProcess = 20;
}

void DownLoadPanel::ServerLoginNotice(std::any /*p*/) {
    if (NoticeWindow) {
        NoticeWindow->SetActive(true);
    }
    SetText(txtNoticeDesc, GetLanguage(15));
}

void DownLoadPanel::OffLineLogin(std::span<const std::uint8_t> /*p*/) {
    if (NoticeWindow) {
        NoticeWindow->SetActive(true);
    }
    // Without a network the notice gets its own title and text. Otherwise only the text is set and
    // the title stays as it was, from Awake the text 14.
    if (engine::Device::internetReachability() == engine::NetworkReachability::NotReachable) {
        SetText(txtNoticeTitle, GetLanguage(16));
        SetText(txtNoticeDesc, GetLanguage(17));
    } else {
        SetText(txtNoticeDesc, GetLanguage(15));
    }
}

void DownLoadPanel::ResetProgress() {
    nowProcess = 0;
    SetBarWidth(0);
    SetText(txtLoad, "0%");
}

void DownLoadPanel::SetBarWidth(float width) {
    if (!imgLoading) {
        return;
    }
    engine::RectTransform& bar = imgLoading->rectTransform();
    // Only the width changes; the height is read back and written again as it stands.
    bar.SetSizeDelta(engine::Vector2(width, bar.sizeDelta().y));
}

void DownLoadPanel::SetText(const engine::Ref<engine::Text>& label, std::string text) {
    // Labels are optional: one not set in the template is skipped.
    if (label) {
        label->SetText(std::move(text));
    }
}

void DownLoadPanel::CreateGameObject(std::string_view name) {
    const std::string pathName(name);
    const auto source = AssetMgr::LoadObject(std::string(kGameTemplateFolder), pathName, "prefab")
                            .As<engine::Template>();
    // A template that is missing or fails to build is logged and goes no further, so the callers
    // carry on: StartLoginGame still sets EnterGame.
    if (!source) {
        engine::Log::Error("no template " + pathName);
        return;
    }
    try {
        engine::Instantiate(*source);
    } catch (const engine::TemplateError& error) {
        engine::Log::Error("no template " + pathName + " (" + error.what() + ")");
    }
}

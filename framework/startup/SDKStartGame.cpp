/*
 * Gates the start-up on privacy consent. Awake switches the driver's object off, and Start sends a
 * milestone without waiting for the reply, then asks the SDK to start up. The SDK's callback
 * either passes the gate at once or shows the dialog, whose action does the same work after the
 * agree button is pressed. On both paths the driver is switched on last.
 */
#include "framework/startup/SDKStartGame.h"

#include <memory>
#include <stdexcept>

#include "framework/common/Global.h"
#include "framework/startup/PrivacyPanel.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/template.h"
#include "sdk/SDKMgr.h"

namespace {

constexpr std::int32_t kChannel = 1;

}  // namespace

void SDKStartGame::RegisterType() {
    engine::TypeRegistry::Instance()
        .Register<SDKStartGame>("SDKStartGame")
        .Field("m_DownLoadGo", &SDKStartGame::m_DownLoadGo)
        .Field("m_Canvas", &SDKStartGame::m_Canvas);
}

std::string SDKStartGame::MilestoneUrl(std::int32_t type) {
    return Global::ServerIP() + "?cmd=addLoading&type=" + std::to_string(type) +
           "&channel=" + std::to_string(kChannel);
}

void SDKStartGame::SendMilestone(engine::Behaviour& sender, std::int32_t type) {
    sender.StartCoroutine(GetUrl(MilestoneUrl(type)));
}

void SDKStartGame::GameLoginPoint(std::int32_t _type) {
    SendMilestone(*this, _type);
}

// Takes url by value: the coroutine keeps its own copy, since the caller's temporary is gone by
// the time the request completes.
engine::Routine SDKStartGame::GetUrl(std::string url) {
    engine::RequestOptions options;
    options.sizeCap = kReplySizeCap;
    const auto request = engine::WebRequest::Get(url, options);
    co_await request;
    // A failed beacon is only logged; nothing in the start-up depends on it.
    if (!request->succeeded()) {
        engine::Log::Error("<color=red>" + url + "</color>");
        engine::Log::Error("<color=red>" + request->error() + "</color>");
    } else {
        engine::Log::Info(request->text());
    }
}

void SDKStartGame::Awake() {
    SetDriverActive(false);
}

void SDKStartGame::Start() {
    GameLoginPoint(1);
    CheckPrivacy();
}

void SDKStartGame::CheckPrivacy() {
    // Holds a Ref instead of a bare this, so a callback that comes after the component is
    // destroyed finds it empty and does nothing.
    SDK::SDKMgr::StartUpGame([self = engine::Ref<SDKStartGame>(this)] {
        if (!self) {
            return;
        }
        if (SDK::SDKMgr::AgreePrivacy()) {
            self->PassGate();
            return;
        }
        const engine::Ref<engine::GameObject> dialog =
            engine::Resources::Instantiate(kPrivacyPanel, self->m_Canvas.get());
        if (!dialog) {
            // Throws instead of going on, as without the dialog consent could not be given and the
            // driver would stay off with no sign why.
            throw std::runtime_error("The app package holds no built-in template \"" +
                                     std::string(kPrivacyPanel) + "\"");
        }
        engine::Transform& placed = dialog->transform();
        placed.SetLocalScale({1, 1, 1});
        placed.SetLocalPosition({0, 0, 0});
        placed.SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
        const engine::Ref<PrivacyPanel> panel = dialog->GetComponent<PrivacyPanel>();
        if (!panel) {
            throw std::runtime_error("The built-in template \"" + std::string(kPrivacyPanel) +
                                     "\" carries no PrivacyPanel");
        }
        // Set on the new panel before this callback returns. The panel moves the action into a
        // local before calling it, so the captures stay valid while the dialog that held it is
        // destroyed.
        panel->m_Action = [self, dialog] {
            if (!self) {
                return;
            }
            self->LoadVideo();
            engine::Destroy(dialog);
            self->SetDriverActive(true);
        };
    });
}

void SDKStartGame::PassGate() {
    LoadVideo();
    SetDriverActive(true);
}

void SDKStartGame::LoadVideo() {
    const engine::Ref<engine::GameObject> video = engine::Resources::Instantiate(kVideoPlay);
    if (!video) {
        // The splash is decoration: start-up goes on without it.
        engine::Log::Warning(" no ui:" + std::string(kVideoPlay));
        return;
    }
    // Keeps the video object alive when the first scene is replaced by another.
    engine::DontDestroyOnLoad(*video);
}

void SDKStartGame::SetDriverActive(bool active) {
    // A scene that leaves the driver's object unset is tolerated: both switches then do nothing.
    if (m_DownLoadGo) {
        m_DownLoadGo->SetActive(active);
    }
}

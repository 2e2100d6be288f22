/*
 * Drives start-up from the first scene to the login by turning planner callbacks into events that
 * the panel listens to. Start opens the panel before it begins the content check, so the panel can
 * be listening when the first event is raised. The callbacks only count, log and dispatch; the one
 * for finished content sets m_AssetInited, and Update picks that flag up to load the code and then
 * announce the login. Editor mode sets the same flag straight away and skips both the check and
 * LoadDll.
 */
#include "framework/startup/DownLoadAsset.h"

#include <any>
#include <functional>
#include <string>

#include "framework/assets/AssetMgr.h"
#include "framework/common/Global.h"
#include "framework/core/UIDispatcher.h"
#include "framework/startup/DownloadMgr.h"
#include "framework/startup/LoadDll.h"
#include "framework/startup/SDKStartGame.h"
#include "framework/startup/StartupEvents.h"
#include "framework/ui/UIMgr.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/template.h"

namespace {

void Raise(std::string_view event) {
    UIDispatcher::Instance().Dispatch(event);
}

// The fraction must travel as a float: DownLoadPanel::UpdateProcess unpacks it with
// any_cast<float>, which throws for another type, double included.
void RaiseProgress(float fraction) {
    UIDispatcher::Instance().Dispatch(StartupEvents::UpdateProcess, std::any(fraction));
}

// A callback of the planner that reaches the driver only while it exists: the planner outlives
// the first scene.
template <class... Args>
std::function<void(Args...)> Forward(engine::Ref<DownLoadAsset> driver,
                                     void (DownLoadAsset::*step)(Args...)) {
    return [driver, step](Args... args) {
        if (driver) {
            (driver.get()->*step)(args...);
        }
    };
}

}  // namespace

void DownLoadAsset::RegisterType() {
    engine::TypeRegistry::Instance()
        .Register<DownLoadAsset>(std::string(kTypeName))
        .Field("m_Canvas", &DownLoadAsset::m_Canvas);
}

void DownLoadAsset::GameLoginPoint(std::int32_t _type) {
    SDKStartGame::SendMilestone(*this, _type);
}

void DownLoadAsset::Start() {
    Global& global = *Global::Instance;
    // A phone goes through the content check even if the flag was left on in the scene or
    // settings. This has to come before the flag is copied to AssetMgr and tested below.
    if (engine::IsPhone(engine::Device::platform())) {
        global.EditorModel = false;
    }
    GameLoginPoint(2);
    UIMgr::SetUICanvasScale(m_Canvas, CanvasIsLandscape());
    AssetMgr::EditorModel = global.EditorModel;
    OpenPanel();
    if (global.EditorModel) {
        m_AssetInited = true;
        return;
    }
    DownloadMgr::SetDownLoadInfo(kContentFolder, Global::DownLoadURL());
    const engine::Ref<DownLoadAsset> self(this);
    DownloadMgr::Instance().InitStreamingAssets(Forward(self, &DownLoadAsset::OnDownLoadInited),
                                                Forward(self, &DownLoadAsset::OnStartDownLoad),
                                                Forward(self, &DownLoadAsset::OnItemLoadComplete),
                                                Forward(self, &DownLoadAsset::OnStartDecompress),
                                                Forward(self, &DownLoadAsset::OnDecompressing),
                                                Forward(self, &DownLoadAsset::OnCheckUpdateApp));
}

bool DownLoadAsset::CanvasIsLandscape() const {
    const auto scaler = m_Canvas ? m_Canvas->GetComponent<engine::CanvasScaler>()
                                 : engine::Ref<engine::CanvasScaler>();
    // Without a canvas or scaler the layout counts as upright, and so does a square one: 1920 by
    // 1080 gives true, 1080 by 1080 false.
    if (!scaler) {
        return false;
    }
    const engine::Vector2 reference = scaler->referenceResolution();
    return reference.x > reference.y;
}

void DownLoadAsset::OpenPanel() {
    engine::Transform* parent = m_Canvas ? &m_Canvas->transform() : nullptr;
    const engine::Ref<engine::GameObject> panel =
        engine::Resources::Instantiate(kPanelTemplate, parent);
    // A missing template is only logged; Start goes on with the content check and start-up runs
    // without the panel.
    if (!panel) {
        engine::Log::Error(" no ui:" + std::string(kPanelTemplate));
        return;
    }
    engine::Transform& placed = panel->transform();
    placed.SetLocalScale(engine::Vector3(1, 1, 1));
    placed.SetLocalPosition(engine::Vector3(0, 0, 0));
    placed.SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
}

void DownLoadAsset::Update() {
    if (!m_AssetInited) {
        return;
    }
    // Cleared before acting, so that one completion adds one LoadDll or announces one login,
    // however many frames follow.
    m_AssetInited = false;
    if (Global::Instance->EditorModel) {
        StartLoginGame();
        return;
    }
    const engine::Ref<LoadDll> loader = gameObject().AddComponent<LoadDll>();
    const engine::Ref<DownLoadAsset> self(this);
    // LoadDll may finish after this component is gone; the reference is tested at the call, and
    // the login is then not announced.
    loader->m_LoadDllComplete = [self] {
        if (self) {
            self.get()->StartLoginGame();
        }
    };
}

void DownLoadAsset::StartLoginGame() {
    engine::Log::Info("开始登录");
    Raise(StartupEvents::StartLoginGame);
}

void DownLoadAsset::OnStartDecompress(std::int32_t count) {
    m_DecompressCount = count;
    m_TargetLoading = 0;
    engine::Log::Info("开始解压");
    Raise(StartupEvents::EnterDecompress);
}

void DownLoadAsset::OnDecompressing() {
    // Both counts are cast to float, as an integer division would give 0 until the last item. The
    // third of four items gives 0.75. The total comes from OnStartDecompress, which has to run
    // first.
    ++m_DecompressCompleted;
    m_TargetLoading =
        static_cast<float>(m_DecompressCompleted) / static_cast<float>(m_DecompressCount);
    RaiseProgress(m_TargetLoading);
}

void DownLoadAsset::OnStartDownLoad(std::int32_t count) {
    m_DownloadCount = count;
    m_TargetLoading = 0;
    engine::Log::Info("开始下载" + std::to_string(count));
    Raise(StartupEvents::EnterDownLoad);
}

void DownLoadAsset::OnItemLoadComplete() {
    // Counts files, not bytes: the fifth of 20 gives 0.25 whatever its size, and the panel makes
    // 25 percent of it.
    ++m_DownCompleted;
    m_TargetLoading = static_cast<float>(m_DownCompleted) / static_cast<float>(m_DownloadCount);
    RaiseProgress(m_TargetLoading);
}

void DownLoadAsset::OnCheckUpdateApp() {
    Raise(StartupEvents::ShowUpdateApp);
}

void DownLoadAsset::OnDownLoadInited() {
    engine::Log::Info("init complete");
    // Only the flag is set here, so LoadDll is added from Update and not from inside the planner's
    // callback.
    m_AssetInited = true;
}

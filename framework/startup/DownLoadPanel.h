#pragma once
// The start-up screen: the script component of the built-in template "DownLoadPanel". It shows
// the progress bar and percentage, a status line (unpacking, downloading with sizes), a tip line
// that changes every 2.5 s, a window asking for an app update and a notice window for login
// problems. It answers the start-up events (StartupEvents); once the game code reports its login
// it loads the main scene with its activation held, climbs the bar to 100 and creates the game's
// first object. Texts come from "LocalLanguage.txt" in the user's language.

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/common/LocalLanguageData.h"
#include "platform/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui.h"

class DownLoadPanel : public engine::Behaviour {
  public:
    static constexpr std::string_view kTypeName = "DownLoadPanel";
    // Where the game's own templates "loginprefab" and "hotprefab" are.
    static constexpr std::string_view kGameTemplateFolder = "Prefabs/Other/";
    static constexpr std::string_view kLoginTemplate = "loginprefab";
    static constexpr std::string_view kHotTemplate = "hotprefab";
    static constexpr float kTipSeconds = 2.5f;
    static constexpr float kDownloadStatusSeconds = 0.5f;

    // Set in the template.
    engine::Ref<engine::Image> imgLoading;
    engine::Ref<engine::Text> txtLoad;
    engine::Ref<engine::Text> txtTip;
    engine::Ref<engine::Text> txtDesc;
    engine::Ref<engine::Text> txtUpdateTitle;
    engine::Ref<engine::Text> txtUpdateDesc;
    engine::Ref<engine::Text> txtConfim;
    engine::Ref<engine::Text> txtNoticeTitle;
    engine::Ref<engine::Text> txtNoticeDesc;
    engine::Ref<engine::Text> txtNoticeConfim;
    std::vector<std::int32_t> m_LanguageIDs;
    engine::Ref<engine::GameObject> UpdateWindow;
    engine::Ref<engine::GameObject> NoticeWindow;
    engine::Ref<engine::Button> btnOpenStore;

    // State, in percent where it is progress.
    float nowProcess = 0;
    float m_UIProcess = 0;
    float m_LoadingSizeX = 0;
    bool m_DownLoading = false;
    std::string m_DownDesc;
    float m_UpdateDownCd = 0;
    bool m_StartLoad = false;
    float m_WaitTime = 0.1f;
    std::string m_SceneName = "world";
    std::shared_ptr<engine::SceneLoadOperation> asyncOperation;
    bool m_Logined = false;
    bool m_LoadSceneComplete = false;
    std::int32_t m_LanguageIDIndex = 0;
    float m_ChangeLanguageTimer = 0;
    std::int32_t m_LanguageEnum = 0;
    std::optional<LocalLanguageData> m_LocalLanguageData;

    // Opens the app's page in the store.
    void OpenStore();

    // size in kilobytes as megabytes with one decimal, at least "0.1MB".
    static std::string GetMB(float size);

    static void RegisterType();

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    using Handler = void (DownLoadPanel::*)(std::any);
    // The handlers on UIDispatcher, by event.
    static const std::vector<std::pair<std::string_view, Handler>>& UiHandlers();

    void ShowUpdateApp(std::any p);
    void UpdateProcess(std::any p);
    void EnterDecompress(std::any p);
    void EnterDownLoad(std::any p);
    void StartLoginGame(std::any p);
    void LoginComplete(std::any p);
    void ServerLoginNotice(std::any p);
    void RequestSeverData(std::any p);
    void OffLineLogin(std::span<const std::uint8_t> p);

    // The text of id in the current language; empty for a language id outside 0 to 2.
    std::string GetLanguage(std::int32_t id) const;
    void ChangeTextDesc();
    // m_DownDesc with the coordinator's totals.
    std::string DownloadStatus() const;
    void LoadSceneComplete();
    void ResterEvent();
    void RemoveEvent();

    void SetBarWidth(float width);
    static void SetText(const engine::Ref<engine::Text>& label, std::string text);
    // Shows the progress as 0 at once.
    void ResetProgress();
    // Creates an instance of one of the game's templates from its bundles.
    static void CreateGameObject(std::string_view name);

    bool registered_ = false;
};

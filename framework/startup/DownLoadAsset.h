#pragma once
// The start-up driver: the script component on the first scene's start-up object, switched on
// by the app entry once privacy consent is settled. When it starts it sends milestone 2, fits the
// canvas, opens the download panel and starts DownloadMgr's content check; it turns the
// planner's six callbacks into start-up events on UIDispatcher (StartupEvents) and, on the frame
// after the content is ready, adds LoadDll, whose completion announces the login. In the desktop
// editor mode the content work is skipped.

#include <cstdint>
#include <string_view>

#include "platform/scene.h"
#include "platform/ui.h"

class DownLoadAsset : public engine::Behaviour {
  public:
    static constexpr std::string_view kTypeName = "DownLoadAsset";
    // The built-in template of the panel.
    static constexpr std::string_view kPanelTemplate = "DownLoadPanel";
    // The content folder on the server, the same on every platform.
    static constexpr std::string_view kContentFolder = "Android/StreamingAssets";

    // Set in the scene.
    engine::Ref<engine::Canvas> m_Canvas;

    bool m_AssetInited = false;
    std::int32_t m_DownloadCount = 0;
    std::int32_t m_DownCompleted = 0;
    std::int32_t m_DecompressCount = 0;
    std::int32_t m_DecompressCompleted = 0;
    float m_TargetLoading = 0;

    // Sends the milestone beacon with the given type.
    void GameLoginPoint(std::int32_t _type);
    // The completion action of LoadDll.
    void StartLoginGame();

    static void RegisterType();

  protected:
    void Start() override;
    void Update() override;

  private:
    void OnDownLoadInited();
    void OnStartDownLoad(std::int32_t count);
    void OnItemLoadComplete();
    void OnStartDecompress(std::int32_t count);
    void OnDecompressing();
    void OnCheckUpdateApp();
    // Places the panel under m_Canvas.
    void OpenPanel();
    // Whether m_Canvas's scaler has a reference resolution wider than high.
    bool CanvasIsLandscape() const;
};

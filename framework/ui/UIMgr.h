#pragma once
// The manager of the screen's panels. It sits on the UI root, whose direct children are the layer
// containers and the switched-off "UIHide" container. Closed panels wait in "UIHide" for reuse; a
// sweep every two seconds destroys those last opened long ago and releases their bundle.

#include <any>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/SingletonMono.h"
#include "framework/ui/UIMgrPanelEvent.h"
#include "framework/ui/UI_LAYOT.h"
#include "platform/tween.h"
#include "platform/ui.h"

class UIPanelBase;

class UIMgr : public SingletonMono<UIMgr> {
  public:
    using PanelList = std::vector<engine::Ref<UIPanelBase>>;
    // Hidden panels per name, names in the order they were first filed.
    using HiddenPanels = std::vector<std::pair<std::string, PanelList>>;

    // Registers "UIMgr" with its serialised fields.
    static void RegisterType();

    // True when the last fit matched the screen height (the screen is relatively wider).
    static inline bool Width = false;
    // While false the back key is ignored.
    static inline bool CanCallPhoneBack = true;

    bool DontDestory() const override { return true; }

    engine::Ref<UIPanelBase> ShowUI(const std::string& uiName, UI_LAYOT uiLayout, int canvasType);
    void CloseUI(const engine::Ref<UIPanelBase>& uiPanel, engine::Transform* hideParent);
    void CloseUI(const std::string& uiName, bool isNow);
    void RemoveView(const std::string& panelName);
    void CloseAllUIPanel();
    void CloseAllUIPanel(const std::string& panelname);
    bool IsShowViewName(const std::string& viewName) const;
    void ShowUIPanelEvent();
    void ShowMessages(const std::any& message);
    void RegisterPhoneClickBack(std::function<void()> action);

    static void SetUICanvasScale(const engine::Ref<engine::Canvas>& mCanvas, bool landscape);
    static engine::Transform* GetUIContainerPoint(int canvasType, UI_LAYOT uI_LAYOT,
                                                  engine::Transform* deftParent);
    static engine::Ref<UIPanelBase> GetUIPanelBase(const std::string& uiPanelName);

    engine::Transform* UI0() const { return m_UI0.get(); }
    engine::Transform* UIHide() const { return m_UIHide.get(); }
    std::size_t ShowViewCount() const { return ShowViewName.size(); }
    engine::Ref<UIPanelBase> CurrentUI() const { return m_CurrentUI; }
    const engine::AnimationCurve& OnButtonClickScaleCurve() const {
        return m_OnButtonClickScaleCurve;
    }

    float m_UnLoadTime = 5;
    float m_Timer = 0;
    engine::Ref<engine::GameObject> m_NetError;
    engine::Ref<engine::Camera> m_UICamera;
    engine::Ref<engine::Canvas> m_MainCanvas;
    engine::Ref<engine::Transform> m_UIHide, m_Touch, m_UI0, m_UI1, m_UI2, m_UI3, m_UI4, m_Tip;
    engine::Ref<UIPanelBase> m_CurrentUI;
    engine::AnimationCurve m_OnButtonClickScaleCurve;
    std::function<void()> m_PhoneClickBack;
    HiddenPanels m_HideUIPanel;
    std::deque<UIMgrPanelEvent> ShowViewName;
    std::vector<engine::Ref<UIPanelBase>> m_UIStack;  // the top is the back

  protected:
    void OnAwake() override;
    void BeforOnDestroy() override;
    void Update() override;

  private:
    // Settles a second manager against the registered one: the UI root's wins over a stand-in
    // that UIMgr::Instance() made before the root existed.
    void SettleDuplicate();
    void CheckHidePanel();
    void AddUIPanelEvent(std::any p);
    engine::Ref<UIPanelBase> GetUIPanelBaseInHideDicByName(const std::string& uiPanelName,
                                                           engine::Transform* uiParent);
    engine::Ref<UIPanelBase> CreatePanel(const std::string& uiPanelName,
                                         engine::Transform* uiParent);
    void ForgetPanels();

    std::mutex m_HideUIPanelLock;
};

// Closing from a panel's side: files the panel as hidden under the hidden container.
struct UIMgrExtension {
    static void CloseUI(UIPanelBase& panel);
};

#pragma once
// The manager of the screen's panels. It sits on the UI root, whose direct children are the layer
// containers and the switched-off "UIHide" container. Closed panels wait in "UIHide" for reuse; a
// sweep every two seconds destroys those last opened long ago and releases their bundle.
// Main thread only; the static operations reach the one instance, made on first use.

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

    // Shows the panel uiName on the layer's container: the first hidden instance of that name
    // (the one closed earliest), else a new one from the template "Panel/" + uiName in lower
    // case; switches it on, calls its RegisterEvent, ViewOut on the panel it covers, and makes it
    // the current panel on top of the stack. A name already open gets a second instance. Absent,
    // logging " no ui:" + uiName, when there is no such template or it makes no panel. A
    // canvasType other than 0 logs "设置另一个画布" and places the panel at the top level of the
    // scene.
    engine::Ref<UIPanelBase> ShowUI(const std::string& uiName, UI_LAYOT uiLayout, int canvasType);
    // Moves the panel under hideParent, calls its RemoveEvent and files it for reuse under its
    // UIPanelName; nothing for an absent panel. Panels close through UIPanelBase::Close.
    void CloseUI(const engine::Ref<UIPanelBase>& uiPanel, engine::Transform* hideParent);
    // Closes the current panel if it has that name: HidePanel() with isNow, else Close(). With
    // no current panel logs "CurrentUI   null"; a current panel of another name is left alone.
    void CloseUI(const std::string& uiName, bool isNow);
    // Pops the stack's top, whatever its name, and makes its LastUI current; the panel then on
    // top gets RegisterPhoneClickBack and ViewGoBack(panelName). Nothing on an empty stack.
    void RemoveView(const std::string& panelName);
    // Destroys every panel on the stack (at the end of the frame) and forgets the hidden ones,
    // which stay in "UIHide" and are never reused or swept; the current panel reads absent once
    // it is gone.
    void CloseAllUIPanel();
    // The same, but the stack's panels named panelname stay alive, and the lowest of them becomes
    // the only stack entry and the current panel.
    void CloseAllUIPanel(const std::string& panelname);
    // Whether a queued panel request names that panel.
    bool IsShowViewName(const std::string& viewName) const;
    // Shows the first queued request's panel on UI0 with Show(its argument) and a close action
    // that shows the next; the request stays queued when its panel cannot be shown. Nothing for
    // an empty queue.
    void ShowUIPanelEvent();
    // Dispatches "Const_ShowMessageEvent" with message on the UI bus.
    void ShowMessages(const std::any& message);
    // What the back key runs from now on; empty: nothing.
    void RegisterPhoneClickBack(std::function<void()> action);

    // Sets the match factor of the scaler beside mCanvas to 1 (fit to height) when the screen is
    // relatively wider than 1920:1080 (landscape) or 1080:1920, else to 0, and Width to match.
    // Without a scaler it sets Width and logs a warning.
    static void SetUICanvasScale(const engine::Ref<engine::Canvas>& mCanvas, bool landscape);
    // The layer's container, absent when the UI root lacks it; a value outside the layers gives
    // deftParent, or UI0 when that is null. canvasType other than 0 logs "设置另一个画布" and
    // answers null.
    static engine::Transform* GetUIContainerPoint(int canvasType, UI_LAYOT uI_LAYOT,
                                                  engine::Transform* deftParent);
    // The topmost panel on the stack with that UIPanelName; absent when none.
    static engine::Ref<UIPanelBase> GetUIPanelBase(const std::string& uiPanelName);

    engine::Transform* UI0() const { return m_UI0.get(); }
    engine::Transform* UIHide() const { return m_UIHide.get(); }
    std::size_t ShowViewCount() const { return ShowViewName.size(); }
    engine::Ref<UIPanelBase> CurrentUI() const { return m_CurrentUI; }
    const engine::AnimationCurve& OnButtonClickScaleCurve() const {
        return m_OnButtonClickScaleCurve;
    }

    // Hidden panels last shown longer ago than this many seconds of game time are destroyed by
    // the sweep, which releases at most one bundle per run.
    float m_UnLoadTime = 5;
    // Game time towards the next sweep, every 2 seconds.
    float m_Timer = 0;
    // Set in the UI root's data for the game code; the manager does not use them.
    engine::Ref<engine::GameObject> m_NetError;
    engine::Ref<engine::Camera> m_UICamera;
    // The UI surface on the manager's own object.
    engine::Ref<engine::Canvas> m_MainCanvas;
    // The containers, found by name among the root's children when the manager is made (a
    // missing one is absent and named in one warning).
    engine::Ref<engine::Transform> m_UIHide, m_Touch, m_UI0, m_UI1, m_UI2, m_UI3, m_UI4, m_Tip;
    engine::Ref<UIPanelBase> m_CurrentUI;
    engine::AnimationCurve m_OnButtonClickScaleCurve;
    // Run when the back key goes down while CanCallPhoneBack holds.
    std::function<void()> m_PhoneClickBack;
    HiddenPanels m_HideUIPanel;
    // Panel requests from "Const_AddUIPanelEvent", shown by ShowUIPanelEvent.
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

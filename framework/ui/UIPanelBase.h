#pragma once
// The base of every panel: its life cycle and contract with UIMgr, the show time during which
// clicks are ignored, button wiring, the press animation, panel events and the click sound.
//
// Hooks, in the order they run:
// - first show (UIMgr::ShowUI of a name with no hidden instance): OnAwake at creation; the
//   activation step (RegisterPhoneClickBack, "UIPanelShow", the show time); RegisterEvent;
//   ViewOut on the panel it covers; in the next frame OnStart, then RegisterBtnClick (once in
//   the panel's life).
// - show (ShowUI reusing a hidden instance): the activation step; RegisterEvent; ViewOut on the
//   covered panel. RegisterEvent always runs with the panel switched on (active in the
//   hierarchy), so it is the place to start the panel's routines: hiding stops them.
// - hide (Close, or HidePanel without a hide animation): OnHide; RegisterPhoneClickBack and
//   ViewGoBack on the panel uncovered; the move into the hidden container (routines stop);
//   RemoveEvent; "UIPanelClose"; OnCloseAction. HidePanel with a hide animation plays it and
//   leaves Close to the animation's end.
// - close for good (destruction, e.g. by UIMgr's sweep of hidden panels): RemoveEvent, then
//   OnBeforOnDestroy.

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/UIDispatcher.h"
#include "framework/ui/UI_LAYOT.h"
#include "platform/routine.h"
#include "platform/template.h"
#include "platform/ui.h"

class UIPanelBase : public engine::Behaviour {
  public:
    static constexpr std::string_view CommonClickSoundName = "uibuttonclick";
    static constexpr std::string_view UIPanelShow = UIDispatcher::UIPanelShow;
    static constexpr std::string_view UIPanelClose = UIDispatcher::UIPanelClose;

    using ButtonClick = std::function<void(engine::Transform&)>;
    using BUttonClickInt = std::function<void(engine::Transform&, int)>;

    // Adds the fields every panel has to a panel type's registration.
    template <class T>
    static engine::ComponentTypeBuilder<T>& RegisterPanelFields(
        engine::ComponentTypeBuilder<T>& type) {
        return type.Field("SHOW_ANI", &UIPanelBase::SHOW_ANI)
            .Field("HIDE_ANI", &UIPanelBase::HIDE_ANI);
    }

    virtual float UIPanelShowTime() const { return 0.35f; }
    virtual std::string UIPanelName() const = 0;
    virtual void RegisterEvent() = 0;
    virtual void RemoveEvent() = 0;
    virtual void Show(const std::any& obj) = 0;
    virtual void OnPhoneClickBack() = 0;
    virtual void ViewOut() {}
    virtual void ViewGoBack(const std::string& panelName);
    virtual void RegisterPhoneClickBack();

    bool IsCurrentPanel() const;
    engine::Ref<UIPanelBase> CurrentPanel() const;
    void ClickScaleAni(engine::Transform& _scale, std::function<void()> action);
    void HidePanel();
    void Close();
    UIPanelBase& SetOnCloseAction(std::function<void()> close);
    void ShowUIMgrEvenPanel();

    bool m_ClickAni = false;
    bool m_Closing = false;
    bool m_Showing = false;
    float m_OpenTime = 0;
    // Animations on child objects: switching such an object on plays its animation.
    engine::Ref<engine::Component> SHOW_ANI;
    engine::Ref<engine::Component> HIDE_ANI;
    engine::Ref<UIPanelBase> LastUI;
    std::function<void()> OnCloseAction;

  protected:
    virtual void OnAwake() = 0;
    virtual void OnStart() = 0;
    virtual void OnBeforOnDestroy() = 0;
    virtual void RegisterBtnClick() = 0;
    virtual void OnHide() {}

    void RegBtnClick(const engine::Ref<engine::Button>& btn, ButtonClick bc);
    void RegBtnClick(const engine::Ref<engine::Button>& btn, BUttonClickInt bc, int i);
    void PlayButtonAudio(const std::optional<std::string>& audioName = std::nullopt);
    void AddUIEventListener(std::string_view eventName, const UIDispatcher::Handler& handler);
    void RemoveUIListener(std::string_view eventName, const UIDispatcher::Handler& handler);
    void UIDispatch(std::string_view eventName, const std::any& obj);
    engine::Ref<UIPanelBase> OpenUIPanel(const std::string& uiName, UI_LAYOT parent);
    void CloseCurrentUIPanel();
    void ShowPanel();

    void Awake() final;
    void OnEnable() final;
    void Start() final;
    void OnDestroy() final;

  private:
    engine::Routine ShowRoutine();
};

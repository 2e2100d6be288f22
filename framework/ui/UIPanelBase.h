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
// Main thread only.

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

    // Seconds of scaled game time after each activation during which clicks are dropped (none
    // while the time scale is 0).
    virtual float UIPanelShowTime() const { return 0.35f; }
    // The name the panel is shown under; UIMgr files and reuses hidden panels by it.
    virtual std::string UIPanelName() const = 0;
    // By UIMgr::ShowUI on every show, after the panel is switched on.
    virtual void RegisterEvent() = 0;
    // On every close, and again when the panel is destroyed.
    virtual void RemoveEvent() = 0;
    // By whoever shows the panel with an argument (UIMgr's queued requests pass theirs).
    virtual void Show(const std::any& obj) = 0;
    // What the back key runs while this panel's back action is the registered one.
    virtual void OnPhoneClickBack() = 0;
    // When another panel is shown over this one.
    virtual void ViewOut() {}
    // When this panel is on top again after panelName closed; by default RegisterPhoneClickBack.
    virtual void ViewGoBack(const std::string& panelName);
    // Makes OnPhoneClickBack UIMgr's back action, which does nothing once the panel is destroyed.
    virtual void RegisterPhoneClickBack();

    // Whether UIMgr's current panel is present and is this one.
    bool IsCurrentPanel() const;
    // UIMgr's current panel, absent when there is none.
    engine::Ref<UIPanelBase> CurrentPanel() const;
    // Scales _scale down to 80 % and back over 0.1 s of real time, then runs action (may be
    // empty); dropped, action and all, while closing or while another press animation runs.
    void ClickScaleAni(engine::Transform& _scale, std::function<void()> action);
    // Switches SHOW_ANI's object off; with HIDE_ANI, switches its object on and leaves Close to
    // the animation's end, else closes at once.
    void HidePanel();
    // Closes at once: see the hide order above. OnCloseAction runs once, then is cleared.
    void Close();
    // Sets the action the next close runs; answers this panel, for chained calls.
    UIPanelBase& SetOnCloseAction(std::function<void()> close);
    // UIMgr::ShowUIPanelEvent: shows the first queued panel request.
    void ShowUIMgrEvenPanel();

    // A press animation runs; Close clears it.
    bool m_ClickAni = false;
    // Close is in progress.
    bool m_Closing = false;
    // Within the show time; stays true when the panel is hidden before it ends, until the next
    // activation.
    bool m_Showing = false;
    // Game time of the last activation, which UIMgr's sweep measures from.
    float m_OpenTime = 0;
    // Animations on child objects: switching such an object on plays its animation.
    engine::Ref<engine::Component> SHOW_ANI;
    engine::Ref<engine::Component> HIDE_ANI;
    // The panel that was current when this one was shown; current again when this one closes.
    engine::Ref<UIPanelBase> LastUI;
    std::function<void()> OnCloseAction;

  protected:
    // When the component is made.
    virtual void OnAwake() = 0;
    // In the panel's first frame, once in its life, followed by RegisterBtnClick.
    virtual void OnStart() = 0;
    // When the panel is destroyed, after RemoveEvent.
    virtual void OnBeforOnDestroy() = 0;
    virtual void RegisterBtnClick() = 0;
    // First step of Close.
    virtual void OnHide() {}

    // Adds a click listener to btn that calls bc with the button's transform, except while in
    // the show time or closing, or once the panel or the button is gone.
    void RegBtnClick(const engine::Ref<engine::Button>& btn, ButtonClick bc);
    // The same with i passed on; this one does not check closing.
    void RegBtnClick(const engine::Ref<engine::Button>& btn, BUttonClickInt bc, int i);
    // SoundMgr::PlayAudio(audioName, 1, "wav"), "uibuttonclick" when no name is given.
    void PlayButtonAudio(const std::optional<std::string>& audioName = std::nullopt);
    // The UI bus's AddEventListener, RemoveEventListener and Dispatch.
    void AddUIEventListener(std::string_view eventName, const UIDispatcher::Handler& handler);
    void RemoveUIListener(std::string_view eventName, const UIDispatcher::Handler& handler);
    void UIDispatch(std::string_view eventName, const std::any& obj);
    // UIMgr's ShowUI(uiName, parent, 0).
    engine::Ref<UIPanelBase> OpenUIPanel(const std::string& uiName, UI_LAYOT parent);
    // Closes UIMgr's current panel; nothing when there is none.
    void CloseCurrentUIPanel();
    // Switches SHOW_ANI's object on and HIDE_ANI's off, each when present.
    void ShowPanel();

    void Awake() final;
    void OnEnable() final;
    void Start() final;
    void OnDestroy() final;

  private:
    engine::Routine ShowRoutine();
};

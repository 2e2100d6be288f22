/*
 * Drives a panel through activation, clicks and closing, and reports to UIMgr at each stage.
 * Activation stamps the open time, claims the back key and opens a short window in which wired
 * buttons ignore clicks. Close leaves the stack first, then files the panel as hidden, and only
 * then tells listeners and the close action. Three flags, m_Showing, m_ClickAni and m_Closing,
 * decide whether input is accepted. Callbacks that may outlive the panel hold a reference and test
 * it when they run.
 */
#include "framework/ui/UIPanelBase.h"

#include "framework/assets/SoundMgr.h"
#include "framework/ui/UIMgr.h"
#include "platform/log.h"

void UIPanelBase::Awake() {
    OnAwake();
}

// Runs for reused panels too, so each show restarts the age that UIMgr's sweep measures and takes
// the back key from the panel below.
void UIPanelBase::OnEnable() {
    m_OpenTime = static_cast<float>(engine::Time::time());
    RegisterPhoneClickBack();
    StartCoroutine(ShowRoutine());
}

void UIPanelBase::Start() {
    OnStart();
    RegisterBtnClick();
    m_ClickAni = false;
    m_Closing = false;
}

void UIPanelBase::OnDestroy() {
    RemoveEvent();
    OnBeforOnDestroy();
}

engine::Routine UIPanelBase::ShowRoutine() {
    UIDispatcher::Instance().Dispatch(UIPanelShow, std::any(UIPanelName()));
    m_Showing = true;
    // At time scale 0 a wait in scaled time would not end and clicks would stay blocked, so the
    // wait is skipped.
    if (engine::Time::timeScale() != 0) {
        co_await engine::WaitForSeconds{UIPanelShowTime()};
    }
    m_Showing = false;
}

void UIPanelBase::ViewGoBack(const std::string& /*panelName*/) {
    RegisterPhoneClickBack();
}

void UIPanelBase::RegisterPhoneClickBack() {
    UIMgr::Instance()->RegisterPhoneClickBack([self = engine::Ref<UIPanelBase>(this)] {
        if (self) {
            self->OnPhoneClickBack();
        }
    });
}

bool UIPanelBase::IsCurrentPanel() const {
    const auto current = UIMgr::Instance()->CurrentUI();
    return current && current.get() == this;
}

engine::Ref<UIPanelBase> UIPanelBase::CurrentPanel() const {
    return UIMgr::Instance()->CurrentUI();
}

void UIPanelBase::ClickScaleAni(engine::Transform& _scale, std::function<void()> action) {
    if (m_Closing || m_ClickAni) {
        return;
    }
    m_ClickAni = true;
    // The target is 0, but the curve peaks at 0.2 and ends at 0: a scale of 1 reaches 0.8 after
    // 0.05 s and is 1 again at 0.1 s. Unscaled time keeps it running while the game is paused.
    engine::Tween::Scale(_scale, {0, 0, 0}, 0.1f)
        .SetEase(UIMgr::Instance()->OnButtonClickScaleCurve())
        .SetUnscaledTime()
        .OnComplete([self = engine::Ref<UIPanelBase>(this), action = std::move(action)] {
            if (self) {
                // Cleared before the action, so the action can start another press animation. The
                // action runs even if the panel is gone by then.
                self->m_ClickAni = false;
            }
            if (action) {
                action();
            }
        });
}

void UIPanelBase::HidePanel() {
    if (SHOW_ANI) {
        SHOW_ANI->gameObject().SetActive(false);
    }
    if (HIDE_ANI) {
        HIDE_ANI->gameObject().SetActive(true);
        return;
    }
    Close();
}

void UIPanelBase::Close() {
    // Blocks press animations and ButtonClick listeners while OnHide and UIMgr's steps run.
    m_Closing = true;
    OnHide();
    const std::string name = UIPanelName();
    // The panel must still be on top of the stack here, because RemoveView pops the top without
    // checking the name.
    UIMgr::Instance()->RemoveView(name);
    UIMgrExtension::CloseUI(*this);
    m_ClickAni = false;
    m_Closing = false;
    // By now the panel is filed and its flags are reset, so a listener or the close action can
    // show the same name again and get this instance.
    UIDispatcher::Instance().Dispatch(UIPanelClose, std::any(name));
    if (OnCloseAction) {
        // Moved out first: the action may set a new one, which is cleared as well below.
        const auto action = std::move(OnCloseAction);
        action();
    }
    OnCloseAction = nullptr;
}

UIPanelBase& UIPanelBase::SetOnCloseAction(std::function<void()> close) {
    OnCloseAction = std::move(close);
    return *this;
}

void UIPanelBase::ShowUIMgrEvenPanel() {
    UIMgr::Instance()->ShowUIPanelEvent();
}

// btn must be present when wiring. The conditions are tested at each click: with the default show
// time, a click 0.2 s after activation is dropped and one after 0.4 s goes through.
void UIPanelBase::RegBtnClick(const engine::Ref<engine::Button>& btn, ButtonClick bc) {
    btn->onClick.AddListener([self = engine::Ref<UIPanelBase>(this), btn, bc = std::move(bc)] {
        if (self && !self->m_Showing && !self->m_Closing && btn) {
            bc(btn->transform());
        }
    });
}

void UIPanelBase::RegBtnClick(const engine::Ref<engine::Button>& btn, BUttonClickInt bc, int i) {
    btn->onClick.AddListener([self = engine::Ref<UIPanelBase>(this), btn, bc = std::move(bc), i] {
        if (self && !self->m_Showing && btn) {
            bc(btn->transform(), i);
        }
    });
}

void UIPanelBase::PlayButtonAudio(const std::optional<std::string>& audioName) {
    SoundMgr::PlayAudio(audioName.value_or(std::string(CommonClickSoundName)), 1, "wav");
}

void UIPanelBase::AddUIEventListener(std::string_view eventName,
                                     const UIDispatcher::Handler& handler) {
    UIDispatcher::Instance().AddEventListener(eventName, handler);
}

void UIPanelBase::RemoveUIListener(std::string_view eventName,
                                   const UIDispatcher::Handler& handler) {
    UIDispatcher::Instance().RemoveEventListener(eventName, handler);
}

void UIPanelBase::UIDispatch(std::string_view eventName, const std::any& obj) {
    UIDispatcher::Instance().Dispatch(eventName, obj);
}

engine::Ref<UIPanelBase> UIPanelBase::OpenUIPanel(const std::string& uiName, UI_LAYOT parent) {
    return UIMgr::Instance()->ShowUI(uiName, parent, 0);
}

void UIPanelBase::CloseCurrentUIPanel() {
    // The local reference keeps pointing at the panel while Close changes UIMgr's current one.
    if (const auto current = UIMgr::Instance()->CurrentUI()) {
        current->Close();
    }
}

void UIPanelBase::ShowPanel() {
    if (SHOW_ANI) {
        SHOW_ANI->gameObject().SetActive(true);
    }
    if (HIDE_ANI) {
        HIDE_ANI->gameObject().SetActive(false);
    }
}

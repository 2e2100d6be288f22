/*
 * Moves panels between a stack of open ones and per-name lists of hidden ones, so a panel shown
 * again soon after closing need not be built anew. ShowUI takes a hidden panel or builds one, then
 * pushes it; closing takes two calls, RemoveView to pop the stack and CloseUI to file the panel.
 * Update runs the back key's action and the sweep that thins the hidden lists. Requests from the
 * UI bus wait in a queue until ShowUIPanelEvent is called, after which closing one panel shows the
 * next. OnAwake finds the containers that ShowUI and closing rely on.
 */
#include "framework/ui/UIMgr.h"

#include <algorithm>
#include <cctype>

#include "framework/assets/AssetMgr.h"
#include "framework/core/UIDispatcher.h"
#include "framework/ui/UIPanelBase.h"
#include "platform/log.h"
#include "platform/template.h"

namespace {

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold for non-ASCII bytes.
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

UIMgr::HiddenPanels::iterator FindHidden(UIMgr::HiddenPanels& hidden, const std::string& name) {
    return std::ranges::find_if(hidden, [&](const auto& entry) { return entry.first == name; });
}

// The object's place in its hierarchy, for messages.
std::string PathOf(const engine::Transform& transform) {
    std::string path = transform.gameObject().name();
    // Prepends one ancestor per step up to the root, giving for example "Root/UI0/Panel".
    for (const engine::Transform* up = transform.parent(); up != nullptr; up = up->parent()) {
        path = up->gameObject().name() + "/" + path;
    }
    return path;
}

}  // namespace

void UIMgr::RegisterType() {
    engine::TypeRegistry::Instance()
        .Register<UIMgr>("UIMgr")
        .Field("m_UnLoadTime", &UIMgr::m_UnLoadTime)
        .Field("m_NetError", &UIMgr::m_NetError)
        .Field("m_UICamera", &UIMgr::m_UICamera);
}

void UIMgr::OnAwake() {
    engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    m_MainCanvas = GetComponent<engine::Canvas>();
    const std::pair<const char*, engine::Ref<engine::Transform>*> containers[] = {
        {"UIHide", &m_UIHide}, {"Touch", &m_Touch}, {"UI0", &m_UI0}, {"UI1", &m_UI1},
        {"UI2", &m_UI2},       {"UI3", &m_UI3},     {"UI4", &m_UI4}, {"Tip", &m_Tip}};
    std::string missing;
    // Looks up direct children by name and collects the absent ones, so that a root lacking two
    // containers logs one line such as "UI4", "Tip" and the manager still starts.
    for (const auto& [name, field] : containers) {
        *field = engine::Ref<engine::Transform>(transform().Find(name));
        if (!*field) {
            missing += std::string(missing.empty() ? "" : ", ") + "\"" + name + "\"";
        }
    }
    if (!missing.empty()) {
        engine::Log::Warning("UIMgr: the UI root has no container " + missing + " (on '" +
                             PathOf(transform()) + "')");
    }
    const auto scaler = GetComponent<engine::CanvasScaler>();
    // Orientation comes from the scaler's reference resolution, not from the screen: 1920x1080
    // counts as landscape, while a square reference or no scaler counts as portrait.
    const bool landscape =
        scaler && scaler->referenceResolution().x > scaler->referenceResolution().y;
    SetUICanvasScale(m_MainCanvas, landscape);
    // Starts and ends at 0 with a peak of 0.2 halfway, so a tween eased by it returns to where it
    // began.
    m_OnButtonClickScaleCurve =
        engine::AnimationCurve({{0, 0, 0, 0}, {0.5f, 0.2f, 0, 0}, {1, 0, 0, 0}});
    UIDispatcher::Instance().AddEventListener(
        UIDispatcher::Const_AddUIPanelEvent,
        UIDispatcher::Handler::Bind<&UIMgr::AddUIPanelEvent>(this));
    // Comes last because it compares the containers found above and may take over the other
    // manager's queue.
    SettleDuplicate();
}

// This manager takes over only when it has UI0 and the registered one does not. In the other cases
// the registered one stays the instance and this one only logs a warning.
void UIMgr::SettleDuplicate() {
    const engine::Ref<UIMgr> registered = Instance();
    if (registered.get() == this) {
        return;
    }
    // Taken while the registered manager is still the instance and alive, for use in either
    // message.
    const std::string registeredAt = PathOf(registered->transform());
    if (registered->m_UI0 || !m_UI0) {
        engine::Log::Warning("UIMgr: a second manager on '" + PathOf(transform()) +
                             "'; the one on '" + registeredAt +
                             "' stays UIMgr::Instance(), and panels shown through this one are "
                             "not on its UI root");
        return;
    }
    engine::Log::Warning(
        "UIMgr: the manager on '" + registeredAt +
        "' was made by UIMgr::Instance() before the UI root existed and has no containers; the "
        "UI root's manager on '" +
        PathOf(transform()) + "' wins and becomes UIMgr::Instance(), the other is destroyed");
    // Requests that reached the stand-in are served here.
    for (UIMgrPanelEvent& event : registered->ShowViewName) {
        ShowViewName.push_back(std::move(event));
    }
    if (!m_PhoneClickBack) {
        m_PhoneClickBack = registered->m_PhoneClickBack;
    }
    UIDispatcher::Instance().RemoveEventListener(
        UIDispatcher::Const_AddUIPanelEvent,
        UIDispatcher::Handler::Bind<&UIMgr::AddUIPanelEvent>(registered.get()));
    BecomeInstance();
    engine::GameObject& standIn = registered->gameObject();
    // An object with no children and at most two components goes as a whole; with more on it, only
    // the manager component is removed, so the rest of the object survives.
    if (standIn.transform().childCount() == 0 && standIn.components().size() <= 2) {
        engine::Destroy(standIn);
    } else {
        engine::Destroy(*registered);
    }
}

// The listener is bound to this object, so it has to leave the bus before the object goes.
void UIMgr::BeforOnDestroy() {
    m_UIStack.clear();
    UIDispatcher::Instance().RemoveEventListener(
        UIDispatcher::Const_AddUIPanelEvent,
        UIDispatcher::Handler::Bind<&UIMgr::AddUIPanelEvent>(this));
}

void UIMgr::Update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape) && CanCallPhoneBack &&
        m_PhoneClickBack) {
        // A copy: the action may register another one.
        const auto action = m_PhoneClickBack;
        action();
    }
    m_Timer += static_cast<float>(engine::Time::deltaTime());
    // The timer restarts from 0 instead of keeping the excess, so sweeps are slightly more than
    // two seconds apart. A sweep needs game time to advance.
    if (m_Timer > 2) {
        m_Timer = 0;
        CheckHidePanel();
    }
}

void UIMgr::SetUICanvasScale(const engine::Ref<engine::Canvas>& mCanvas, bool landscape) {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    const float r = w / h;
    const float a = landscape ? 1920.0f / 1080.0f : 1080.0f / 1920.0f;
    // In portrait the limit is 0.5625: a 1080x2400 screen has 0.45 and fits to width (0), a
    // 1536x2048 one has 0.75 and fits to height (1). Width is set even if no scaler is found
    // below.
    Width = r > a;
    const auto scaler = mCanvas ? mCanvas->GetComponent<engine::CanvasScaler>()
                                : engine::Ref<engine::CanvasScaler>();
    if (!scaler) {
        engine::Log::Warning("UIMgr: no CanvasScaler beside the UI surface to fit");
        return;
    }
    scaler->SetMatchWidthOrHeight(Width ? 1.0f : 0.0f);
}

engine::Transform* UIMgr::GetUIContainerPoint(int canvasType, UI_LAYOT uI_LAYOT,
                                              engine::Transform* deftParent) {
    if (canvasType != 0) {
        engine::Log::Info("设置另一个画布");
        return nullptr;
    }
    // Reads the registered instance, not the manager ShowUI was called on, so a second manager
    // places its panels in the first one's containers.
    const UIMgr& self = *Instance();
    switch (uI_LAYOT) {
        case UI_LAYOT::Touch:
            return self.m_Touch.get();
        case UI_LAYOT::UI0:
            return self.m_UI0.get();
        case UI_LAYOT::UI1:
            return self.m_UI1.get();
        case UI_LAYOT::UI2:
            return self.m_UI2.get();
        case UI_LAYOT::UI3:
            return self.m_UI3.get();
        case UI_LAYOT::UI4:
            return self.m_UI4.get();
        case UI_LAYOT::TIP:
            return self.m_Tip.get();
    }
    // Reached only by a value that matches no case. A known layer whose container is missing has
    // already returned null above.
    return deftParent != nullptr ? deftParent : self.m_UI0.get();
}

engine::Ref<UIPanelBase> UIMgr::ShowUI(const std::string& uiName, UI_LAYOT uiLayout,
                                       int canvasType) {
    engine::Transform* parent = GetUIContainerPoint(canvasType, uiLayout, nullptr);
    engine::Ref<UIPanelBase> panel = GetUIPanelBaseInHideDicByName(uiName, parent);
    if (!panel) {
        return {};
    }
    engine::Transform& placement = panel->transform();
    // The local position, rotation and scale are set after the move, so nothing of the pose from
    // the previous parent remains.
    placement.SetParent(parent, true);
    placement.SetLocalPosition({0, 0, 0});
    placement.SetLocalRotation({1, 0, 0, 0});
    placement.SetLocalScale({1, 1, 1});
    // Has to precede RegisterEvent, which may start routines. While RegisterEvent runs, the stack
    // and m_CurrentUI still describe the panel being covered.
    panel->gameObject().SetActive(true);
    panel->RegisterEvent();
    // Runs before the push, while the back of the stack is still the covered panel; an entry whose
    // panel was destroyed is skipped.
    if (!m_UIStack.empty() && m_UIStack.back()) {
        m_UIStack.back()->ViewOut();
    }
    m_UIStack.push_back(panel);
    // Saved before m_CurrentUI is overwritten, and anew on each show, since a reused panel may now
    // cover a different one. RemoveView follows this link back.
    panel->LastUI = m_CurrentUI;
    m_CurrentUI = panel;
    return panel;
}

engine::Ref<UIPanelBase> UIMgr::GetUIPanelBaseInHideDicByName(const std::string& uiPanelName,
                                                              engine::Transform* uiParent) {
    // The list can be present but empty: the sweep destroys a name's last panel without erasing
    // its entry. Such a name falls through to CreatePanel, and CloseUI later refills the same
    // entry.
    if (auto found = FindHidden(m_HideUIPanel, uiPanelName);
        found != m_HideUIPanel.end() && !found->second.empty()) {
        // Copied out before the erasures, which invalidate the list element.
        engine::Ref<UIPanelBase> panel = found->second.front();
        found->second.erase(found->second.begin());
        if (found->second.empty()) {
            m_HideUIPanel.erase(found);
        }
        return panel;
    }
    return CreatePanel(uiPanelName, uiParent);
}

engine::Ref<UIPanelBase> UIMgr::CreatePanel(const std::string& uiPanelName,
                                            engine::Transform* uiParent) {
    // The asset is requested in lower case, so "BagPanel" loads "bagpanel" from "Panel/".
    const auto source = AssetMgr::LoadObject("Panel/", Lower(uiPanelName), "prefab");
    const auto panelTemplate = source.As<engine::Template>();
    if (!panelTemplate) {
        engine::Log::Info(" no ui:" + uiPanelName);
        return {};
    }
    engine::Ref<engine::GameObject> object;
    try {
        object = engine::Instantiate(*panelTemplate, uiParent);
    } catch (const engine::TemplateError& error) {
        engine::Log::Error(" no ui:" + uiPanelName + " (" + error.what() + ")");
        return {};
    }
    // The object gets the requested name because the sweep lower-cases the object's name to
    // release the asset.
    object->SetName(uiPanelName);
    engine::Ref<UIPanelBase> panel = object->GetComponent<UIPanelBase>();
    if (!panel) {
        engine::Log::Error(" no ui:" + uiPanelName + " (the template has no panel component)");
        // Nothing else refers to the new object, so it is removed at once; the reference returned
        // below is absent.
        engine::DestroyImmediate(object);
    }
    return panel;
}

// Does not touch the stack or the current panel, so RemoveView has to be called for those.
// RemoveEvent runs after the move, when the panel already sits under hideParent.
void UIMgr::CloseUI(const engine::Ref<UIPanelBase>& uiPanel, engine::Transform* hideParent) {
    if (!uiPanel) {
        return;
    }
    uiPanel->transform().SetParent(hideParent, true);
    uiPanel->RemoveEvent();
    const std::string name = uiPanel->UIPanelName();
    auto found = FindHidden(m_HideUIPanel, name);
    if (found == m_HideUIPanel.end()) {
        m_HideUIPanel.emplace_back(name, PanelList{});
        // emplace_back may reallocate and invalidate found, so the new last entry is looked up
        // again.
        found = std::prev(m_HideUIPanel.end());
    }
    found->second.push_back(uiPanel);
}

void UIMgr::CloseUI(const std::string& uiName, bool isNow) {
    if (!m_CurrentUI) {
        engine::Log::Info("CurrentUI   null");
        return;
    }
    if (m_CurrentUI->UIPanelName() != uiName) {
        return;
    }
    if (isNow) {
        m_CurrentUI->HidePanel();
    } else {
        m_CurrentUI->Close();
    }
}

// With A below B, where B was shown over A, closing B makes A current through B's LastUI and calls
// A's ViewGoBack with "B".
void UIMgr::RemoveView(const std::string& panelName) {
    if (m_UIStack.empty()) {
        return;
    }
    const engine::Ref<UIPanelBase> top = m_UIStack.back();
    m_CurrentUI = top ? top->LastUI : engine::Ref<UIPanelBase>();
    m_UIStack.pop_back();
    if (m_UIStack.empty()) {
        return;
    }
    if (const engine::Ref<UIPanelBase> uncovered = m_UIStack.back()) {
        // Called separately from ViewGoBack, so the uncovered panel gets the back key even if it
        // overrides ViewGoBack without calling the base.
        uncovered->RegisterPhoneClickBack();
        uncovered->ViewGoBack(panelName);
    }
}

void UIMgr::ForgetPanels() {
    m_UIStack.clear();
    std::lock_guard lock(m_HideUIPanelLock);
    m_HideUIPanel.clear();
}

void UIMgr::CloseAllUIPanel() {
    while (!m_UIStack.empty()) {
        if (const auto top = m_UIStack.back()) {
            engine::Destroy(top->gameObject());
        }
        m_UIStack.pop_back();
    }
    ForgetPanels();
}

void UIMgr::CloseAllUIPanel(const std::string& panelname) {
    engine::Ref<UIPanelBase> kept;
    // Walks from the top down, so the last match assigned is the lowest: for Main, Bag, Main only
    // Bag is destroyed and the bottom Main is kept.
    for (auto entry = m_UIStack.rbegin(); entry != m_UIStack.rend(); ++entry) {
        if (!*entry) {
            continue;
        }
        if ((*entry)->UIPanelName() == panelname) {
            kept = *entry;
        } else {
            engine::Destroy((*entry)->gameObject());
        }
    }
    // Empties the stack, so it must follow the walk and precede the push of the kept panel.
    ForgetPanels();
    if (kept) {
        m_UIStack.push_back(kept);
        m_CurrentUI = kept;
    }
}

engine::Ref<UIPanelBase> UIMgr::GetUIPanelBase(const std::string& uiPanelName) {
    const auto& stack = Instance()->m_UIStack;
    for (auto entry = stack.rbegin(); entry != stack.rend(); ++entry) {
        if (*entry && (*entry)->UIPanelName() == uiPanelName) {
            return *entry;
        }
    }
    return {};
}

// Age counts from the last activation, not from closing: a panel opened at 10 s and closed at 20 s
// is already 11 s old at a sweep at 21 s and goes, given the default limit of 5.
void UIMgr::CheckHidePanel() {
    std::lock_guard lock(m_HideUIPanelLock);
    const float now = static_cast<float>(engine::Time::time());
    for (auto& [name, panels] : m_HideUIPanel) {
        for (std::size_t at = 0; at < panels.size();) {
            const engine::Ref<UIPanelBase>& entry = panels[at];
            if (!entry || now - entry->m_OpenTime <= m_UnLoadTime) {
                ++at;
                continue;
            }
            // Copied because entry refers into the vector and dangles after the erase.
            const std::string objectName = entry->gameObject().name();
            engine::Destroy(entry->gameObject());
            // The index stays put, since the next panel has moved into this slot.
            panels.erase(panels.begin() + static_cast<std::ptrdiff_t>(at));
            if (panels.empty()) {
                AssetMgr::UnLoadAsset(Lower(objectName), false);
                // Ends the run after one release; names further on wait for a later sweep.
                return;
            }
        }
    }
}

// Only queues the request. A payload of another type makes any_cast throw std::bad_any_cast.
void UIMgr::AddUIPanelEvent(std::any p) {
    auto request = std::any_cast<UIMgrPanelEvent>(std::move(p));
    engine::Log::Info("UIPanelName: " + request.m_ViewName);
    ShowViewName.push_back(std::move(request));
}

void UIMgr::ShowUIPanelEvent() {
    if (ShowViewName.empty()) {
        return;
    }
    const UIMgrPanelEvent first = ShowViewName.front();
    const engine::Ref<UIPanelBase> panel = ShowUI(first.m_ViewName, UI_LAYOT::UI0, 0);
    if (!panel) {
        return;
    }
    panel->Show(first.m_Obj);
    // Links the queue: with A and B waiting, A is shown and popped, and closing A shows B. The
    // reference turns the action into a no-op once the manager is gone.
    panel->SetOnCloseAction([self = engine::Ref<UIMgr>(this)] {
        if (self) {
            self->ShowUIPanelEvent();
        }
    });
    // Popped only after the panel was shown, so a failed ShowUI leaves the request at the front
    // for the next call.
    ShowViewName.pop_front();
}

bool UIMgr::IsShowViewName(const std::string& viewName) const {
    return std::ranges::any_of(ShowViewName,
                               [&](const auto& request) { return request.m_ViewName == viewName; });
}

void UIMgr::ShowMessages(const std::any& message) {
    UIDispatcher::Instance().Dispatch(UIDispatcher::Const_ShowMessageEvent, message);
}

void UIMgr::RegisterPhoneClickBack(std::function<void()> action) {
    m_PhoneClickBack = std::move(action);
}

void UIMgrExtension::CloseUI(UIPanelBase& panel) {
    UIMgr& manager = *UIMgr::Instance();
    manager.CloseUI(engine::Ref<UIPanelBase>(&panel), manager.UIHide());
}

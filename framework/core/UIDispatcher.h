#pragma once
// UI and start-up events of the framework and the game code.

#include <any>
#include <string>
#include <string_view>

#include "framework/core/DispatcherBase.h"

class UIDispatcher : public DispatcherBase<UIDispatcher, std::any, std::string> {
  public:
    // A UIMgrPanelEvent for UIMgr's queue of panel requests, raised by the game code.
    static constexpr std::string_view Const_AddUIPanelEvent = "Const_AddUIPanelEvent";
    // UIMgr::ShowMessages's message, unchanged, for the game code.
    static constexpr std::string_view Const_ShowMessageEvent = "Const_ShowMessageEvent";
    // The FullName (a std::string) of a file outside the first package, once it is stored.
    static constexpr std::string_view Const_DownLoadNoPageAsset = "Const_DownLoadNoPageAsset";
    // A panel's UIPanelName (a std::string) when it becomes active, and when it has closed.
    static constexpr std::string_view UIPanelShow = "UIPanelShow";
    static constexpr std::string_view UIPanelClose = "UIPanelClose";
};

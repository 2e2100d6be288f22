#pragma once
// UI and start-up events of the framework and the game code.

#include <any>
#include <string>
#include <string_view>

#include "framework/core/DispatcherBase.h"

class UIDispatcher : public DispatcherBase<UIDispatcher, std::any, std::string> {
  public:
    static constexpr std::string_view Const_AddUIPanelEvent = "Const_AddUIPanelEvent";
    static constexpr std::string_view Const_ShowMessageEvent = "Const_ShowMessageEvent";
    static constexpr std::string_view Const_DownLoadNoPageAsset = "Const_DownLoadNoPageAsset";
    static constexpr std::string_view UIPanelShow = "UIPanelShow";
    static constexpr std::string_view UIPanelClose = "UIPanelClose";
};

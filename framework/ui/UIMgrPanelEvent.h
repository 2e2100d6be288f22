#pragma once
// One queued panel request, raised as "Const_AddUIPanelEvent" on the UI bus.

#include <any>
#include <string>

struct UIMgrPanelEvent {
    std::string m_ViewName;
    std::any m_Obj;  // handed to the panel's Show
};

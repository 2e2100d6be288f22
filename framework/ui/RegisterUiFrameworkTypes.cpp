/*
 * Registers the engine's UI types first, then the framework's own; a new framework component that
 * templates need gets its call here.
 */
#include "framework/ui/RegisterUiFrameworkTypes.h"

#include "framework/ui/PlayVideoCom.h"
#include "framework/ui/ScrollViewTool.h"
#include "framework/ui/SizeCom.h"
#include "framework/ui/UIMgr.h"
#include "framework/ui/UIText.h"
#include "platform/ui.h"

void RegisterUiFrameworkTypes() {
    engine::RegisterUiTypes();
    UIMgr::RegisterType();
    ScrollViewTool::RegisterType();
    UIText::RegisterType();
    SizeCom::RegisterType();
    PlayVideoCom::RegisterType();
}

#include "framework/RegisterFrameworkTypes.h"

#include "framework/common/RegisterCommonTypes.h"
#include "framework/ui/PlayVideoCom.h"
#include "framework/ui/SizeCom.h"
#include "framework/ui/UIText.h"

void RegisterFrameworkTypes() {
    RegisterCommonTypes();
    SizeCom::RegisterType();
    PlayVideoCom::RegisterType();
    UIText::RegisterType();
}

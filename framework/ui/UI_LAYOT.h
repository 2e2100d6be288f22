#pragma once
// The screen's layers; each is a container under the UI root named in UIMgr.

#include <cstdint>

enum class UI_LAYOT : std::int32_t {
    Touch = 0,
    UI0 = 1,
    UI1 = 2,
    UI2 = 3,
    UI3 = 4,
    UI4 = 5,
    TIP = 6
};

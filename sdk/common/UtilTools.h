#pragma once
// The SDK layer's copy of the utilities: the same, except that ToHMSecond leaves the hours
// unpadded and there is no ToMinSec.

#include "framework/common/UtilTools.h"

namespace SDK::Common {

class UtilTools : public ::UtilTools {
  public:
    // "h:mm:ss" ("1:02:05", "0:00:00").
    static std::string ToHMSecond(std::int32_t value) { return HoursMinutesSeconds(value, false); }
    static std::string ToMinSec(float value) = delete;
};

}  // namespace SDK::Common

#pragma once
// The SDK layer's copy of the device class, the same as the framework's.

#include "framework/common/DevicePerformanceUtil.h"

namespace SDK::Common {

using DevicePerformanceUtil = ::DevicePerformanceUtil;

}  // namespace SDK::Common

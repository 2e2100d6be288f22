/*
 * Sorts the device into one of three classes by a chain of early exits: graphics vendor first,
 * then processor count, then graphics and system memory together.
 */
#include "framework/common/DevicePerformanceUtil.h"

#include <string>

#include "platform/device.h"
#include "platform/log.h"

namespace {

constexpr int kIntelVendorId = 0x8086;

}  // namespace

int DevicePerformanceUtil::GetDevicePerformanceLevel() {
    const engine::DeviceProfile device = engine::Device::profile();
    if (device.graphicsDeviceVendorId == kIntelVendorId) {
        return 0;
    }
    engine::Log::Info("CPU核心数:" + std::to_string(device.processorCount));
    if (device.processorCount < 5) {
        return 0;
    }
    const int graphics = device.graphicsMemorySize;
    const int system = device.systemMemorySize;
    engine::Log::Info("显存:  " + std::to_string(graphics) + "内存:  " + std::to_string(system));
    // Both memories must qualify: graphics 8000 with system 6000 gives 1, and with system 3000
    // gives 0.
    if (graphics >= 6000) {
        return system >= 8000 ? 2 : (system >= 4000 ? 1 : 0);
    }
    if (graphics >= 2000) {
        return system >= 4000 ? 1 : 0;
    }
    return 0;
}

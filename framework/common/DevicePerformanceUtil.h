#pragma once
// A three-step device class from the device's processor and memory figures.

class DevicePerformanceUtil {
  public:
    // 0 (low), 1 (middle) or 2 (high).
    static int GetDevicePerformanceLevel();
};

/*
 * Sets up made-up device profiles and checks the performance level that two separate classes
 * derive from them, then the log lines written on the way and the time texts of the SDK tools. The
 * profile must be in place before the level is asked for, since the call takes no arguments.
 */
#include <gtest/gtest.h>

#include "framework/common/DevicePerformanceUtil.h"
#include "platform/device.h"
#include "platform/log.h"
#include "sdk/common/DevicePerformanceUtil.h"
#include "sdk/common/UtilTools.h"

TEST(DevicePerformanceUtilTest, ClassesByProcessorsAndMemory) {
    // The rows sit on both sides of each limit: 4 processors give 0 but 5 can give 2; graphics
    // memory changes class at 2000 and 6000, system memory at 4000 and 8000. The weaker figure
    // decides, so 6000 with 7999 gives 1.
    const struct {
        int vendorId;
        int processors;
        int graphics;
        int system;
        int level;
    } cases[] = {
        {0x8086, 16, 16000, 32000, 0},  // an Intel graphics device is low whatever else
        {0, 4, 8192, 12000, 0},        {0, 5, 8192, 12000, 2}, {0, 8, 4096, 3500, 0},
        {0, 8, 4096, 6000, 1},         {0, 8, 8192, 12000, 2}, {0, 8, 6000, 8000, 2},
        {0, 8, 6000, 7999, 1},         {0, 8, 6000, 3999, 0},  {0, 8, 5999, 12000, 1},
        {0, 8, 2000, 4000, 1},         {0, 8, 1999, 12000, 0},
    };
    for (const auto& c : cases) {
        engine::DeviceProfile profile;
        profile.graphicsDeviceVendorId = c.vendorId;
        profile.processorCount = c.processors;
        profile.graphicsMemorySize = c.graphics;
        profile.systemMemorySize = c.system;
        engine::ScopedDevice device(profile);
        EXPECT_EQ(DevicePerformanceUtil::GetDevicePerformanceLevel(), c.level)
            << c.vendorId << " " << c.processors << " " << c.graphics << " " << c.system;
        EXPECT_EQ(SDK::Common::DevicePerformanceUtil::GetDevicePerformanceLevel(), c.level);
    }
}

TEST(DevicePerformanceUtilTest, LogsTheFiguresItUses) {
    engine::DeviceProfile profile;
    profile.processorCount = 8;
    profile.graphicsMemorySize = 4096;
    profile.systemMemorySize = 3500;
    engine::ScopedDevice device(profile);
    // Capture has to start before the call, and the exact comparison below also fails on an extra
    // line.
    engine::ScopedLogCapture log;
    DevicePerformanceUtil::GetDevicePerformanceLevel();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"CPU核心数:8", "显存:  4096内存:  3500"}));
}

TEST(SdkUtilToolsTest, HoursAreNotPadded) {
    // 3725 is 1 * 3600 + 2 * 60 + 5; minutes and seconds keep two digits.
    EXPECT_EQ(SDK::Common::UtilTools::ToHMSecond(3725), "1:02:05");
    EXPECT_EQ(SDK::Common::UtilTools::ToHMSecond(0), "0:00:00");
    EXPECT_EQ(SDK::Common::UtilTools::ToHMSecond(36000), "10:00:00");
    EXPECT_EQ(SDK::Common::UtilTools::ToSecond(75), "01:15");
}

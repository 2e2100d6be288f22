#pragma once
// "Test_DeviceIds.txt" in the package data folder: the ad network's test-device ids, one a line.

#include <string>
#include <string_view>
#include <vector>

namespace SDK::Config {

struct TestDeviceIds {
    static constexpr std::string_view kFileName = "Test_DeviceIds.txt";

    // One id per line-feed separated line, trimmed of white space (a carriage return goes);
    // an empty line is an empty id, so empty text is one empty id.
    static std::vector<std::string> Parse(std::string_view text);

    // Appends the file's ids to deviceIds in file order, writing each to the SDK log as
    // "test device:  " + id. False, with deviceIds untouched, when the file cannot be read.
    static bool AppendTo(std::vector<std::string>& deviceIds);
};

}  // namespace SDK::Config

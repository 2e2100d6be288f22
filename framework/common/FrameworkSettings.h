#pragma once
// The framework's own settings file, packaged in the package data folder beside
// "appconfig.json" and read when the first Global is made: the server addresses, the scrambling
// key, the public key that update signatures are checked with, and the download worker count.
// The signing key may be left out (absent, null or ""): the app's updates are then unchecked.
//
//   {"Test_ServerIP": "http://...:7015/", "Release_ServerIP": "https://.../",
//    "Test_Down_URL": "http://...:8090/Game/", "Release_Down_URL": "https://.../download/",
//    "xorScale": [22 integers from 0 to 255],
//    "updateSigningKey": "64 hex digits: an Ed25519 public key" (or null, "" or absent),
//    "downloadWorkerCount": 1}

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/codec/SecurityUtil.h"

struct FrameworkSettings {
    static constexpr std::string_view kFileName = "frameworksettings.json";
    static constexpr std::size_t kSigningKeyLength = 32;
    static constexpr std::int32_t kMaxDownloadWorkers = 16;

    // Web addresses, each ending with "/": callers append a query or a relative path.
    std::string Test_ServerIP;
    std::string Release_ServerIP;
    std::string Test_Down_URL;
    std::string Release_Down_URL;
    SecurityUtil::Key xorScale{};
    // None when the settings hold no key: signatures are then not checked.
    std::optional<std::array<std::uint8_t, kSigningKeyLength>> updateSigningKey;
    std::int32_t downloadWorkerCount = 1;

    // The settings in text; std::invalid_argument naming the setting at fault.
    static FrameworkSettings Parse(std::string_view text);
    // Reads the file from the package data folder; std::runtime_error naming the address and
    // the fault when it cannot be read or is not valid.
    static FrameworkSettings Load();
};

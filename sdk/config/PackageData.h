#pragma once
// Files the SDK layer reads from the package data folder. SDKMgr::GetDataFilePath and the ad
// manager's private copy answer with GetDataFilePath here.

#include <optional>
#include <string>
#include <string_view>

namespace SDK::Config {

// The address the platform's web requests read fileName under: a "jar:file://" address into the
// app package on Android, a "file://" address on iOS and a macOS development run, a plain path
// elsewhere.
std::string GetDataFilePath(const std::string& fileName);

// The file's text by a read that blocks until it is done; none when the read fails.
std::optional<std::string> ReadPackageDataText(std::string_view fileName);

}  // namespace SDK::Config

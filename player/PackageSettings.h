#pragma once
// The player's copy of an app package whose framework settings point the game server's and the
// content server's addresses (test and release alike) at the servers of this run.

#include <filesystem>
#include <string>

namespace player {

// Writes package's copy to destination with "assets/frameworksettings.json" pointing at
// gateUrl and contentUrl; every other entry and setting stays. Throws std::runtime_error when
// the package has no settings file or cannot be read or written.
void WritePackageForServers(const std::filesystem::path& package,
                            const std::filesystem::path& destination, const std::string& gateUrl,
                            const std::string& contentUrl);

}  // namespace player

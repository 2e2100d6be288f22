#pragma once
// Where request bodies too large for memory go: a folder of the app under the device's writable
// data folder, unless a request names its own. The first time this process uses a folder, the
// bodies that a killed process left in it are removed.

#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>

namespace engine {

class BodyFolders {
  public:
    static BodyFolders& Instance();

    // Spilled bodies are named this, so the clean-up touches nothing else in the folder.
    static constexpr std::string_view kPrefix = "body-";
    // The folder under the writable data folder.
    static constexpr std::string_view kFolderName = "RequestBodies";

    // The folder for a request's body (chosen, or the device's), cleaned on first use; empty
    // when the request chose none and the device has no writable data folder.
    std::filesystem::path Prepare(const std::filesystem::path& chosen);

  private:
    std::mutex mutex_;
    std::set<std::filesystem::path> cleaned_;
};

}  // namespace engine

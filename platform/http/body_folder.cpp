/*
 * Picks the folder for a request's body and clears leftovers from it once per process.
 */
#include "platform/http/body_folder.h"

#include "platform/device.h"
#include "platform/files/scratch_entry.h"

namespace engine {

BodyFolders& BodyFolders::Instance() {
    static BodyFolders folders;
    return folders;
}

std::filesystem::path BodyFolders::Prepare(const std::filesystem::path& chosen) {
    std::filesystem::path folder = chosen;
    if (folder.empty()) {
        const std::string data = Device::profile().writableDataFolder;
        if (data.empty()) {
            return {};
        }
        folder = std::filesystem::path(data) / kFolderName;
    }
    std::lock_guard lock(mutex_);
    // The lock is held through the clean-up, so no second caller gets the folder half cleaned.
    // Normalizing makes "a/./b" and "a/b" one entry.
    if (cleaned_.insert(folder.lexically_normal()).second) {
        RemoveAbandonedScratch(folder, kPrefix);
    }
    return folder;
}

}  // namespace engine

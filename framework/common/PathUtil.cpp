/*
 * Splits and joins '/'-separated paths as plain text and touches the disk only to create folders.
 * The splitting functions find the last '/' or '.' and copy out the part they need. CombinePath
 * and CombineFilePath both go through Combine, which builds its result in the shared
 * sStringBuilder and returns a copy, so two threads must not combine at the same time. CreatePath
 * chains CombinePath and EnsurePath, while GetDataFilePath chooses the form of address from the
 * device's platform.
 */
#include "framework/common/PathUtil.h"

#include <filesystem>
#include <stdexcept>

#include "platform/device.h"

namespace {

// Removes the last character without looking at it: Combine puts '/' after each piece it appends,
// so that character is the separator. An empty builder means the earlier pieces were all empty,
// and pop_back on an empty string is undefined, hence the throw.
void DropTrailingSeparator(std::string& builder) {
    if (builder.empty()) {
        throw std::out_of_range("PathUtil: no '/' to remove before the last piece");
    }
    builder.pop_back();
}

}  // namespace

// A trailing '/' counts as the last one, so "a/b/" gives "a/b", and "/a" gives an empty string.
std::string PathUtil::GetParentPath(const std::string& dirPath) {
    auto slash = dirPath.rfind('/');
    return slash == std::string::npos ? dirPath : dirPath.substr(0, slash);
}

std::string PathUtil::GetLastDirName(const std::string& dirPath) {
    auto slash = dirPath.rfind('/');
    return slash == std::string::npos ? dirPath : dirPath.substr(slash + 1);
}

std::string PathUtil::GetFileName(const std::string& filePath, bool extName) {
    auto slash = filePath.rfind('/');
    auto start = slash == std::string::npos ? 0 : slash + 1;
    auto dot = filePath.rfind('.');
    if (extName || dot == std::string::npos) {
        return filePath.substr(start);
    }
    // In "a.b/c" the dot is at 1 and start is 4, so dot - start below would wrap around as an
    // unsigned value.
    if (slash != std::string::npos && dot < slash) {
        throw std::out_of_range("PathUtil.GetFileName: the last '.' of " + filePath +
                                " lies in a folder name");
    }
    return filePath.substr(start, dot - start);
}

std::optional<std::string> PathUtil::GetExtName(const std::string& filePath) {
    auto dot = filePath.rfind('.');
    if (dot == std::string::npos) {
        return std::nullopt;
    }
    // A '.' at the very end gives an empty string, not none, because substr accepts a start equal
    // to the size.
    return filePath.substr(dot + 1);
}

std::string PathUtil::RemoveExtName(const std::string& filePath) {
    auto dot = filePath.rfind('.');
    return dot == std::string::npos ? filePath : filePath.substr(0, dot);
}

std::optional<std::string> PathUtil::Combine(const std::vector<std::string>& nameArray,
                                             bool filePath) {
    if (nameArray.empty()) {
        return std::nullopt;
    }
    // A single piece is returned unchanged, even when it is empty or starts with '.', since no
    // separator was added that could be dropped.
    if (nameArray.size() == 1) {
        return nameArray.front();
    }
    sStringBuilder.clear();
    for (std::size_t i = 0; i + 1 < nameArray.size(); ++i) {
        if (!nameArray[i].empty()) {
            sStringBuilder += nameArray[i];
            sStringBuilder += '/';
        }
    }
    const std::string& last = nameArray.back();
    // With {"a", "b", ""} the builder holds "a/b/" here and ends as "a/b".
    if (last.empty()) {
        DropTrailingSeparator(sStringBuilder);
    } else if (last.front() == '.') {
        DropTrailingSeparator(sStringBuilder);
        sStringBuilder += last;
    } else if (!filePath || last.find('.') != std::string::npos) {
        // A folder name is appended after the separator, and so is a file name with its own '.':
        // {"a", "c.txt"} gives "a/c.txt".
        sStringBuilder += last;
    } else {
        // A last piece without a '.' is taken as the extension of the piece before it: {"a", "b",
        // "txt"} gives "a/b.txt".
        DropTrailingSeparator(sStringBuilder);
        sStringBuilder += '.';
        sStringBuilder += last;
    }
    return sStringBuilder;
}

std::optional<std::string> PathUtil::CombinePath(const std::vector<std::string>& nameArray) {
    return Combine(nameArray, false);
}

std::optional<std::string> PathUtil::CombineFilePath(const std::vector<std::string>& nameArray) {
    return Combine(nameArray, true);
}

std::string PathUtil::CreatePath(const std::vector<std::string>& nameArray) {
    // No pieces become an empty path, for which EnsurePath creates nothing.
    std::string path = CombinePath(nameArray).value_or(std::string());
    EnsurePath(path, false);
    return path;
}

void PathUtil::EnsurePath(std::string path, bool isFilePath) {
    if (isFilePath) {
        auto slash = path.rfind('/');
        auto dot = path.rfind('.');
        // A bare file name such as "c.txt" names no folder, so there is nothing to create.
        if (slash == std::string::npos && dot != std::string::npos) {
            return;
        }
        // Only a '.' after the last '/' marks a file name to cut off: "a/b.txt" leaves "a", while
        // "a/b" is kept whole and created as a folder.
        if (slash != std::string::npos && dot != std::string::npos && slash < dot) {
            path = path.substr(0, slash);
        }
    }
    if (!path.empty() && !std::filesystem::is_directory(path)) {
        // Creates missing parent folders too, and throws std::filesystem::filesystem_error on
        // failure.
        std::filesystem::create_directories(path);
    }
}

std::string PathUtil::GetDataFilePath(const std::string& fileName) {
    const engine::DeviceProfile device = engine::Device::profile();
    switch (device.platform) {
        case engine::PlatformKind::Android:
            // Android keeps assets inside the application package, so the address names an entry
            // within that archive.
            return "jar:file://" + device.appPackagePath + "!/assets/" + fileName;
        case engine::PlatformKind::IPhone:
            return "file://" + device.packageDataFolder + "/" + fileName;
        case engine::PlatformKind::MacEditor:
            // Only a development run on a macOS desktop reads through a file address.
            if (device.desktopDevelopmentRun) {
                return "file://" + device.packageDataFolder + "/" + fileName;
            }
            return device.packageDataFolder + "/" + fileName;
        default:
            return device.packageDataFolder + "/" + fileName;
    }
}

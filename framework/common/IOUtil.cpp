/*
 * Stateless file helpers on top of std::filesystem and the engine's file routines. Text writes and
 * single-file copies go through the atomic routines, while the folder copy uses plain copies. The
 * recursive methods deal with a folder's own files before descending. Failures are treated
 * differently: a missing file reads as empty text, deleting a missing folder throws, and
 * CopyDirectoryFile logs file system errors.
 */
#include "framework/common/IOUtil.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "platform/content/atomic_file.h"
#include "platform/files/regular_file.h"
#include "platform/log.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The text of the file name from its last '.', the '.' included; empty when it has none. Unlike
// std::filesystem's rule, a name that starts with its only '.' (".meta") has an extension.
std::string Extension(const fs::path& file) {
    const std::string name = file.filename().string();
    const std::size_t dot = name.rfind('.');
    // "a.tar.gz" gives ".gz", and "name." gives just ".".
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

std::string IOUtil::GetFileText(const std::string& filePath) {
    std::error_code code;
    // The error_code form does not throw, so a path that cannot be examined reads as empty, as
    // does a folder.
    if (!fs::is_regular_file(filePath, code)) {
        return {};
    }
    std::string content =
        engine::ReadRegularFile(filePath, std::numeric_limits<std::uint64_t>::max());
    if (content.starts_with("\xEF\xBB\xBF")) {
        content.erase(0, 3);
    }
    return content;
}

void IOUtil::CreateTextFile(const std::string& filePath, const std::string& content) {
    engine::WriteFileAtomically(filePath, content.data(), content.size());
}

void IOUtil::DeleteFile(const std::string& filePath) {
    std::error_code code;
    // is_regular_file follows links, so a link whose target is gone needs the second test.
    // Removing a link leaves its target in place, and a real folder is not touched.
    if (fs::is_regular_file(filePath, code) || fs::is_symlink(filePath, code)) {
        fs::remove(filePath);
    }
}

void IOUtil::DeleteFileFolder(const std::string& fileFolderPath) {
    // remove_all accepts a missing path silently, so the error has to be raised here.
    if (!fs::is_directory(fileFolderPath)) {
        throw std::runtime_error("Could not find a part of the path '" + fileFolderPath + "'.");
    }
    fs::remove_all(fileFolderPath);
}

void IOUtil::CopyDirectory(const std::string& sourceDirName, std::string destDirName) {
    if (!fs::is_directory(destDirName)) {
        fs::create_directories(destDirName);
        // Only a newly made folder takes the source's permissions; an existing one keeps its own.
        fs::permissions(destDirName, fs::status(sourceDirName).permissions());
    }
    // Names are appended as plain text below, so the separator must already be there.
    if (!destDirName.ends_with(fs::path::preferred_separator)) {
        destDirName += fs::path::preferred_separator;
    }
    // Subfolders are collected and visited after the loop, when its iterator is closed, so a deep
    // tree does not hold one open directory per level.
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(sourceDirName)) {
        if (entry.is_directory()) {
            folders.push_back(entry.path());
            continue;
        }
        fs::path target = destDirName + entry.path().filename().string();
        if (fs::exists(target) || Lower(Extension(entry.path())) == ".meta") {
            continue;
        }
        fs::copy_file(entry.path(), target);
        // Sets rw-r--r-- in place of the mode copied from the source, so an executable bit is not
        // carried over.
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::others_read);
    }
    for (const auto& folder : folders) {
        CopyDirectory(folder.string(), destDirName + folder.filename().string());
    }
}

void IOUtil::GetallfilesOfDir(const std::string& path, const std::string& extName,
                              std::vector<std::string>& _FileList) {
    // extName works as a list searched for each extension: ".png.jpg" takes both kinds. Since it
    // is a substring search, ".json" also takes ".js" files, and a file without an extension
    // matches every list.
    const std::string wanted = Lower(extName);
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(path)) {
        if (entry.is_directory()) {
            folders.push_back(entry.path());
        } else if (wanted.find(Lower(Extension(entry.path()))) != std::string::npos) {
            _FileList.push_back(entry.path().string());
        }
    }
    for (const auto& folder : folders) {
        GetallfilesOfDir(folder.string(), extName, _FileList);
    }
}

std::string IOUtil::GetRelativePath(const std::string& filespec, std::string folder) {
    if (!folder.ends_with(fs::path::preferred_separator)) {
        folder += fs::path::preferred_separator;
    }
    // Works on the path text alone, so neither path has to exist and links are not resolved.
    // "/a/b/c.txt" relative to "/a/d" gives "../b/c.txt".
    fs::path file = fs::absolute(filespec).lexically_normal();
    fs::path base = fs::absolute(folder).lexically_normal();
    return file.lexically_relative(base).generic_string();
}

void IOUtil::CopyDirectoryFile(const std::string& sourceName, const std::string& destName) {
    try {
        fs::path destination(destName);
        // A bare file name has no parent, hence no folder to create.
        if (destination.has_parent_path()) {
            fs::create_directories(destination.parent_path());
        }
        engine::CopyFileAtomically(sourceName, destination);
    } catch (const fs::filesystem_error& error) {
        engine::Log::Error(error.what());
    }
}

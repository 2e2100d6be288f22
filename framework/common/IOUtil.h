#pragma once
// Whole-file text reads and writes, deletion, recursive folder copy and file search.

#include <string>
#include <vector>

class IOUtil {
  public:
    // The whole file as UTF-8 (a leading byte-order mark skipped); empty when it does not exist.
    // Throws std::runtime_error when it exists but cannot be read.
    static std::string GetFileText(const std::string& filePath);
    // Replaces the file with content, written as UTF-8 without a byte-order mark. The new file
    // takes the old one's place in one step, so a failed write leaves the old file.
    static void CreateTextFile(const std::string& filePath, const std::string& content);
    static void DeleteFile(const std::string& filePath);
    // Deletes the folder with everything in it. Throws std::runtime_error when it does not exist.
    static void DeleteFileFolder(const std::string& fileFolderPath);
    // Copies a folder tree; files already in the destination and ".meta" files are left alone.
    static void CopyDirectory(const std::string& sourceDirName, std::string destDirName);
    // Appends every file under path whose extension (lower case, with its '.') occurs in extName.
    static void GetallfilesOfDir(const std::string& path, const std::string& extName,
                                 std::vector<std::string>& _FileList);
    // filespec relative to folder, parts separated by '/', ".." where it lies outside.
    static std::string GetRelativePath(const std::string& filespec, std::string folder);
    // Copies one file into place, creating its folder; an I/O error is logged, not raised.
    static void CopyDirectoryFile(const std::string& sourceName, const std::string& destName);
};

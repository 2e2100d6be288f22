#pragma once
// String operations on '/'-separated paths, combining path pieces, folder creation, and the
// address of a file in the package data folder.

#include <optional>
#include <string>
#include <vector>

class PathUtil {
  public:
    // Text before the last '/'; dirPath itself when it has none.
    static std::string GetParentPath(const std::string& dirPath);
    // Text after the last '/'; dirPath itself when it has none.
    static std::string GetLastDirName(const std::string& dirPath);
    // The file's name with or without its extension. Throws std::out_of_range when, without the
    // extension, the last '.' lies before the last '/'.
    static std::string GetFileName(const std::string& filePath, bool extName);
    // Text after the last '.'; none when there is no '.'.
    static std::optional<std::string> GetExtName(const std::string& filePath);
    // Text before the last '.'; filePath itself when there is none.
    static std::string RemoveExtName(const std::string& filePath);

    // Pieces joined by '/'; empty pieces are skipped. A last piece that starts with '.' joins the
    // piece before it. None for no pieces. Throws std::out_of_range when there is no '/' to drop.
    static std::optional<std::string> CombinePath(const std::vector<std::string>& nameArray);
    // As CombinePath, but the last piece is a file name ("c.txt") or an extension (".txt" or
    // "txt").
    static std::optional<std::string> CombineFilePath(const std::vector<std::string>& nameArray);
    // CombinePath, creating that folder when it does not exist.
    static std::string CreatePath(const std::vector<std::string>& nameArray);
    // Creates the folder path names or, with isFilePath, the folder holding the file.
    static void EnsurePath(std::string path, bool isFilePath);

    // The address of fileName in the package data folder, by the device's platform.
    static std::string GetDataFilePath(const std::string& fileName);

  private:
    static std::optional<std::string> Combine(const std::vector<std::string>& nameArray,
                                              bool filePath);
    // Shared by the two combine operations, which clear and reuse it on every call.
    static inline std::string sStringBuilder = [] {
        std::string builder;
        builder.reserve(260);
        return builder;
    }();
};

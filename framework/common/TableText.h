#pragma once
// Where the data tables' texts come from: the writable data folder, or the package data folder
// through the address the platform uses for it.

#include <optional>
#include <string>
#include <string_view>

class TableText {
  public:
    // The writable data folder's "/DownLoad/Datas/" + fileName; none when there is no such file.
    // A file that exists but cannot be read throws std::runtime_error naming it.
    static std::optional<std::string> ReadWritable(std::string_view fileName);
    // Where ReadWritable looks for fileName.
    static std::string WritablePath(std::string_view fileName);
    // The address of a table in the package data folder on the current device.
    static std::string PackageAddress(std::string_view fileName);
    // The package table's text by a blocking read; none when the read fails.
    static std::optional<std::string> ReadPackage(std::string_view fileName);
};

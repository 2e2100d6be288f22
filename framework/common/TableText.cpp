/*
 * Reads table texts from the same relative folder in two places. ReadWritable uses the file
 * system, while ReadPackage fetches an address, since on Android the package files lie inside an
 * archive. A missing writable file gives none, but one that exists and cannot be read throws.
 */
#include "framework/common/TableText.h"

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "framework/common/PathUtil.h"
#include "platform/device.h"
#include "platform/files/regular_file.h"
#include "platform/http.h"

namespace {

constexpr std::string_view kTableFolder = "/DownLoad/Datas/";

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overload answers false for a path that cannot be examined, instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    try {
        return engine::ReadRegularFile(path, std::numeric_limits<std::uint64_t>::max());
    } catch (const std::runtime_error& failure) {
        // Rethrown with the path, so that the message names the table.
        throw std::runtime_error("cannot read the table " + path.string() + ": " + failure.what());
    }
}

}  // namespace

std::string TableText::WritablePath(std::string_view fileName) {
    return engine::Device::writableDataFolder() + std::string(kTableFolder) + std::string(fileName);
}

std::optional<std::string> TableText::ReadWritable(std::string_view fileName) {
    return ReadFile(std::filesystem::path(WritablePath(fileName)));
}

std::string TableText::PackageAddress(std::string_view fileName) {
    // No leading '/' here, unlike kTableFolder, because GetDataFilePath puts its own before the
    // name.
    return PathUtil::GetDataFilePath("DownLoad/Datas/" + std::string(fileName));
}

std::optional<std::string> TableText::ReadPackage(std::string_view fileName) {
    const std::shared_ptr<engine::WebRequest> request =
        engine::WebRequest::Fetch(PackageAddress(fileName));
    if (!request->succeeded()) {
        return std::nullopt;
    }
    return request->text();
}

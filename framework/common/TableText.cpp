#include "framework/common/TableText.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace {

constexpr std::string_view kTableFolder = "/DownLoad/Datas/";

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        throw std::runtime_error("cannot open the table " + path.string());
    }
    // Read whole in one call; the size is a hint, what the read delivers counts.
    std::string text(static_cast<std::size_t>(std::filesystem::file_size(path, error)), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw std::runtime_error("cannot read the table " + path.string());
    }
    return text;
}

// A blocking read of a package address: file:// addresses and plain paths.
std::optional<std::string> ReadAddress(std::string_view address) {
    constexpr std::string_view kFileScheme = "file://";
    if (address.starts_with(kFileScheme)) {
        address.remove_prefix(kFileScheme.size());
    } else if (address.find("://") != std::string_view::npos || address.starts_with("jar:")) {
        return std::nullopt;
    }
    try {
        return ReadFile(std::filesystem::path(address));
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> TableText::ReadWritable(std::string_view fileName) {
    const engine::DeviceProfile device = engine::Device::profile();
    return ReadFile(std::filesystem::path(device.writableDataFolder + std::string(kTableFolder) +
                                          std::string(fileName)));
}

std::string TableText::PackageAddress(const engine::DeviceProfile& device,
                                      std::string_view fileName) {
    const std::string inFolder = std::string(kTableFolder) + std::string(fileName);
    switch (device.platform) {
        case engine::PlatformKind::Android:
            return "jar:file://" + device.appPackagePath + "!/assets" + inFolder;
        case engine::PlatformKind::IPhone:
            return "file://" + device.packageDataFolder + inFolder;
        case engine::PlatformKind::MacEditor:
            if (device.desktopDevelopmentRun) {
                return "file://" + device.packageDataFolder + inFolder;
            }
            break;
        default:
            break;
    }
    return device.packageDataFolder + inFolder;
}

std::optional<std::string> TableText::ReadPackage(std::string_view fileName) {
    return ReadAddress(PackageAddress(engine::Device::profile(), fileName));
}

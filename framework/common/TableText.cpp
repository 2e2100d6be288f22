#include "framework/common/TableText.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "framework/common/PathUtil.h"
#include "platform/device.h"
#include "platform/http.h"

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

}  // namespace

std::optional<std::string> TableText::ReadWritable(std::string_view fileName) {
    const engine::DeviceProfile device = engine::Device::profile();
    return ReadFile(std::filesystem::path(device.writableDataFolder + std::string(kTableFolder) +
                                          std::string(fileName)));
}

std::string TableText::PackageAddress(std::string_view fileName) {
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
